// A task in the task history list, and the summary cards above the list.
import { localTime } from '../core/localTime';
import { isRealPath, type TaskRecord } from '../runtime/records';
import {
  TASK_STATUS_LABELS,
  formatDuration,
  taskCost,
  taskFailure,
  taskProviderTaskId,
  taskRatio,
  taskResolution,
} from './taskDetails';

export function SummaryCard({
  tone,
  label,
  value,
  detail,
}: {
  tone: 'running' | 'succeeded' | 'failed' | 'all';
  label: string;
  value: number;
  detail: string;
}) {
  return (
    <div className="summary-card" data-tone={tone} data-alert={value > 0 ? 'true' : 'false'}>
      <span className="summary-label">{label}</span>
      <strong className="summary-value">{value}</strong>
      <span className="summary-detail">{detail}</span>
    </div>
  );
}

export function TaskCard({
  task,
  missing,
  onOpenFile,
}: {
  task: TaskRecord;
  missing: boolean;
  onOpenFile: () => void;
}) {
  const failure = taskFailure(task);
  const providerTask = taskProviderTaskId(task);
  const spec = [taskRatio(task), taskResolution(task)].filter(Boolean).join(' / ');
  const cost = taskCost(task);
  const outputs = Array.isArray(task.outputAssetIds) ? task.outputAssetIds.length : 0;
  const realPath = isRealPath(task.filePath);
  const fileLabel = missing
    ? '文件缺失'
    : realPath
      ? '本地文件'
      : task.filePath?.startsWith('browser-session:')
        ? '临时路径'
        : null;
  const duration =
    typeof task.durationMs === 'number' && Number.isFinite(task.durationMs)
      ? formatDuration(task.durationMs)
      : task.status === 'running'
        ? '运行中'
        : '未记录';
  const progress = Math.round(Math.min(100, Math.max(0, Number(task.progress) || 0)));
  const tags: string[] = [
    `工具：${task.toolName}`,
    `接口：${task.providerId || '本地'}`,
    `平台：${task.platformId}`,
    `模型：${task.modelName || task.providerId || '未记录模型'}`,
  ];
  if (providerTask) tags.push(`API 任务：${providerTask}`);
  if (spec) tags.push(`规格：${spec}`);
  if (cost !== undefined) tags.push(`成本：${cost}`);
  tags.push(`生成：${localTime(task.createdAt)}`);
  tags.push(`结果：${outputs > 0 ? `${outputs} 个产物` : task.filePath ? '本地文件' : '暂无产物'}`);
  tags.push(`耗时：${duration}`);

  return (
    <li className="task-card" data-task-id={task.id} data-status={task.status}>
      <div className="task-main">
        <div className="task-title-row">
          <h3>{task.productName || task.inputSummary || task.toolName}</h3>
          {fileLabel && <span className={`file-label${missing ? ' missing' : ''}`}>{fileLabel}</span>}
        </div>
        <p className="task-summary">{task.inputSummary}</p>
        <div className="tag-row">
          {tags.map((tag) => (
            <span key={tag} className="tag">
              {tag}
            </span>
          ))}
        </div>
        {failure && (
          <div className="task-failure">
            <span className="tag danger">
              失败原因：{failure.summary} · {failure.retryable ? '可重试' : '需处理'}
            </span>
            <span className="tag">建议：{failure.suggestion}</span>
          </div>
        )}
      </div>
      <aside className="task-side">
        <span className={`status-badge status-${task.status}`}>{TASK_STATUS_LABELS[task.status] ?? task.status}</span>
        <span className="task-time">{localTime(task.createdAt)}</span>
        <span className="task-progress-text">{progress}%</span>
        <div className={`progress-bar progress-${task.status}`} aria-hidden="true">
          <div style={{ width: `${progress}%` }} />
        </div>
        {task.filePath && (
          <button type="button" className="task-file-button" onClick={onOpenFile}>
            {realPath && !missing ? (
              '打开文件位置'
            ) : (
              // Two unbreakable halves: the button may wrap at the comma, never inside a word.
              <>
                <span>文件缺失或临时路径，</span>
                <span>重新定位</span>
              </>
            )}
          </button>
        )}
      </aside>
    </li>
  );
}
