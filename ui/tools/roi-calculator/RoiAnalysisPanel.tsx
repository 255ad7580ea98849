// The AI analysis card of one mode: the agent choice, the request and its progress, the diagnosis, the failure
// and a preview of the model's answer.
import { DEFAULT_AGENT_SELECTION, type AgentProfile } from '../../runtime/agents';
import type { RoiDiagnosis } from './roi';
import { localDateTime } from './RoiHistoryPanel';
import type { RoiMode } from './roiHistory';
import { analysisPreview } from './roiTexts';
import type { Running } from './useRoiAnalysis';

export interface AnalysisPanelProps {
  mode: RoiMode;
  text: string;
  requestedAt: string | undefined;
  running: Running | null;
  now: number;
  diagnosis: RoiDiagnosis;
  error: string;
  keyReady: boolean;
  agentName: string;
  agentId: string;
  offeredAgents: readonly AgentProfile[];
  /** True when there is nothing to analyse (a multi sheet without rows). */
  empty: boolean;
  onAgent: (agentId: string) => void;
  onRead: (mode: RoiMode) => void;
  onAnalyze: (mode: RoiMode) => void;
  onCancel: () => void;
}

export function AnalysisPanel(props: AnalysisPanelProps) {
  const { mode, text, running, now, diagnosis, error, keyReady, agentId, offeredAgents } = props;
  const multi = mode === 'multi';
  const mine = running?.mode === mode ? running : null;
  const requested = props.requestedAt;
  const waited = (run: Running) => Math.max(0, Math.round((now - run.startedAt) / 1000));
  const progressText = (run: Running) =>
    `正在请求 ${run.providerName}（第 ${run.attempt}/${run.attemptCount} 个 Provider）· 已等待 ${waited(run)} 秒`;
  const status = !keyReady
    ? ' · API Key 未就绪'
    : requested
      ? ` · 最近请求：${localDateTime(requested)}`
      : ' · 分析配置已就绪';
  return (
    <section className="roi-panel roi-ai" data-roi-ai={mode}>
      <header className="roi-panel-head">
        <div>
          <h4>{multi ? 'AI 多 SKU 对比分析' : 'AI 分析'}</h4>
          <p className="muted" data-roi-ai-status="">{`Agent：${props.agentName}${status}`}</p>
        </div>
        <div className="roi-actions">
          <select
            value={agentId}
            title="读取系统设置 > Agent 中心中绑定到 ROI 计算器的 Agent"
            onChange={(event) => props.onAgent(event.target.value)}
          >
            {offeredAgents.length === 0 ? (
              <option value={DEFAULT_AGENT_SELECTION}>请先绑定 Agent</option>
            ) : (
              offeredAgents.map((item) => (
                <option key={item.id} value={item.id}>
                  {item.name}
                </option>
              ))
            )}
          </select>
          <button type="button" className="ghost" disabled={text.trim() === ''} onClick={() => props.onRead(mode)}>
            展开阅读
          </button>
          <button
            type="button"
            className="primary"
            data-roi-action={multi ? 'multi-analyze' : 'analyze'}
            disabled={running !== null || !keyReady || props.empty}
            onClick={() => props.onAnalyze(mode)}
          >
            {mine ? '分析中' : 'AI 分析'}
          </button>
        </div>
      </header>
      {!keyReady ? (
        <p className="roi-warning">
          当前 Provider 没有可用 API Key。请先在系统设置保存 Key，或切换到已配置的 Provider。
        </p>
      ) : null}
      {mine ? (
        <div className="roi-progress" role="status" data-roi-progress="">
          <span className="roi-spinner" aria-hidden="true" />
          <span>{progressText(mine)}</span>
          <button type="button" className="ghost" onClick={props.onCancel} data-roi-action="cancel-analysis">
            取消
          </button>
        </div>
      ) : null}
      <div className={`roi-diagnosis ${diagnosis.tone}`} data-roi-diagnosis={mode}>
        <strong data-roi-verdict="">{diagnosis.verdict}</strong>
        <p>{diagnosis.summary}</p>
      </div>
      {error ? (
        <div className="roi-error" data-roi-ai-error="">
          <strong>AI 分析失败</strong>
          <div className="roi-analysis-text">{error}</div>
        </div>
      ) : null}
      {text ? (
        <div className="roi-ai-summary">
          <strong>模型分析摘要</strong>
          <div className="roi-analysis-text" data-roi-ai-preview="">
            {analysisPreview(text)}
          </div>
        </div>
      ) : null}
    </section>
  );
}
