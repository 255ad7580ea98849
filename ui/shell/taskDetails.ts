// What the tasks page derives from a task record: labels, failure explanations, durations and search text.
import { leadingTransportCode, providerFailureText } from '../core/providerFailures';
import type { TaskRecord, TaskStatus } from '../runtime/records';

export const TASK_STATUS_LABELS: Readonly<Record<TaskStatus, string>> = {
  queued: '排队',
  running: '运行中',
  succeeded: '成功',
  failed: '失败',
  paused: '暂停',
  cancelled: '取消',
};

export type TaskFailureCode =
  | 'provider_key_missing'
  | 'provider_auth_failed'
  | 'provider_rate_limited'
  | 'provider_timeout'
  | 'provider_network_failed'
  | 'provider_dns_failed'
  | 'provider_tls_failed'
  | 'provider_server_error'
  | 'provider_model_missing'
  | 'provider_capability_missing'
  | 'provider_unavailable'
  | 'provider_unknown_error'
  | 'storage_failed'
  | 'file_permission_denied'
  | 'file_not_found'
  | 'file_invalid_path'
  | 'file_disk_full'
  | 'file_io_error'
  | 'sqlite_locked'
  | 'sqlite_permission'
  | 'sqlite_disk_full'
  | 'sqlite_io_error'
  | 'sqlite_corrupt'
  | 'validation_failed'
  | 'network_failed'
  | 'unknown_error';

export interface FailureExplanation {
  title: string;
  suggestion: string;
  retryable: boolean;
}

export const TASK_FAILURE_EXPLANATIONS: Readonly<Record<TaskFailureCode, FailureExplanation>> = {
  provider_key_missing: {
    title: 'API Key 未就绪',
    suggestion: '到系统设置检查对应 Provider 的 Key 是否已保存。',
    retryable: false,
  },
  provider_auth_failed: {
    title: 'Provider 鉴权失败',
    suggestion: '检查 API Key 是否正确、是否过期，保存后重新提交任务。',
    retryable: false,
  },
  provider_rate_limited: {
    title: 'Provider 额度或频率受限',
    suggestion: '检查 Provider 账户余额、接口额度或稍后重试；可切换备用 Provider。',
    retryable: true,
  },
  provider_timeout: {
    title: 'Provider 任务超时',
    suggestion: '稍后在任务记录重试，或到 Provider 后台核对任务状态。',
    retryable: true,
  },
  provider_network_failed: {
    title: 'Provider 网络连接失败',
    suggestion: '检查网络、代理、防火墙或 Provider 域名是否可访问；可切换备用 Provider。',
    retryable: true,
  },
  provider_dns_failed: {
    title: 'Provider 域名解析失败',
    suggestion: '检查 DNS、代理或当前网络是否能访问该 Provider；可切换备用 Provider。',
    retryable: true,
  },
  provider_tls_failed: {
    title: 'Provider 证书连接失败',
    suggestion: '检查系统时间、代理证书或网络拦截设置；可切换备用 Provider。',
    retryable: true,
  },
  provider_server_error: {
    title: 'Provider 服务异常',
    suggestion: '稍后重试；如果已配置备用 Provider，可切换后重新提交。',
    retryable: true,
  },
  provider_model_missing: {
    title: '模型未配置',
    suggestion: '到模型与 API 设置检查文字、视觉、图片或视频默认模型。',
    retryable: false,
  },
  provider_capability_missing: {
    title: 'Provider 能力不支持',
    suggestion: '当前 Provider 不支持该工具需要的接口形态，请切换到支持该能力的主用或备用 Provider。',
    retryable: false,
  },
  provider_unavailable: {
    title: 'Provider 或模型不可用',
    suggestion: '检查模型名称、Provider 状态，或切换备用 Provider。',
    retryable: true,
  },
  provider_unknown_error: {
    title: 'Provider 调用失败',
    suggestion: '打开系统日志查看 Provider 响应码、Request ID 和错误体；必要时切换备用 Provider 后重试。',
    retryable: true,
  },
  storage_failed: {
    title: '本地保存失败',
    suggestion: '检查工作区目录权限、磁盘空间和文件是否被占用。',
    retryable: true,
  },
  file_permission_denied: {
    title: '本地文件无权限',
    suggestion: '检查工作区目录权限，避免选择受系统保护的目录，必要时切换到用户文档目录。',
    retryable: true,
  },
  file_not_found: {
    title: '本地文件不存在',
    suggestion: '文件可能已移动或删除，请在任务记录或画廊中重新定位文件。',
    retryable: true,
  },
  file_invalid_path: {
    title: '本地路径不合法',
    suggestion: '更换保存目录，避免文件名包含系统不支持的字符。',
    retryable: false,
  },
  file_disk_full: {
    title: '磁盘空间不足',
    suggestion: '清理磁盘空间或切换到容量充足的工作区后重试。',
    retryable: false,
  },
  file_io_error: {
    title: '本地文件读写异常',
    suggestion: '检查文件是否被其他程序占用，或切换工作区后重试。',
    retryable: true,
  },
  sqlite_locked: {
    title: '本地数据库被占用',
    suggestion: '关闭重复打开的应用窗口，稍后重试；如果持续出现，请重启应用。',
    retryable: true,
  },
  sqlite_permission: {
    title: '本地数据库无权限',
    suggestion: '检查应用数据目录权限，避免用受限账号或受保护目录运行。',
    retryable: true,
  },
  sqlite_disk_full: { title: '数据库写入空间不足', suggestion: '清理磁盘空间后重试。', retryable: false },
  sqlite_io_error: {
    title: '本地数据库读写异常',
    suggestion: '检查杀毒软件、同步盘或文件占用情况，稍后重启应用重试。',
    retryable: true,
  },
  sqlite_corrupt: {
    title: '本地数据库可能损坏',
    suggestion: '保留系统日志和工作区目录，先不要删除文件，联系技术排查。',
    retryable: false,
  },
  validation_failed: {
    title: '输入参数不完整',
    suggestion: '检查商品名、平台、素材、生成数量和必要参数后重试。',
    retryable: false,
  },
  network_failed: {
    title: '网络请求失败',
    suggestion: '检查网络连接、代理或 Provider 域名是否可访问。',
    retryable: true,
  },
  unknown_error: {
    title: '未知错误',
    suggestion: '打开系统日志查看详情，并保留任务时间和 Provider 信息。',
    retryable: true,
  },
};

const LITERAL_STORAGE_CODES: readonly TaskFailureCode[] = [
  'sqlite_locked',
  'sqlite_permission',
  'sqlite_disk_full',
  'sqlite_io_error',
  'sqlite_corrupt',
  'file_permission_denied',
  'file_not_found',
  'file_invalid_path',
  'file_disk_full',
  'file_io_error',
];

const SUMMARY_RULES_BEFORE_CODES: ReadonlyArray<[RegExp, TaskFailureCode]> = [
  [/key|unauthorized|forbidden|鉴权|认证/i, 'provider_auth_failed'],
  [/quota|余额|rate|limit|限流|额度/i, 'provider_rate_limited'],
  [/timeout|timed out|超时/i, 'provider_timeout'],
  [/dns|resolve|解析|No such host|nodename nor servname/i, 'provider_dns_failed'],
  [/tls|ssl|certificate|证书|handshake/i, 'provider_tls_failed'],
  [/network|fetch|connection|connect|连接|refused|reset|unreachable|offline|代理/i, 'provider_network_failed'],
  [/model|模型|not found|不存在|不可用/i, 'provider_unavailable'],
];

/** Classifies a task's error summary when the task carries no code of its own. */
export function classifyErrorSummary(summary: string): TaskFailureCode {
  for (const [pattern, code] of SUMMARY_RULES_BEFORE_CODES) if (pattern.test(summary)) return code;
  const lower = summary.toLowerCase();
  for (const code of LITERAL_STORAGE_CODES) if (lower.includes(code)) return code;
  if (/file|path|保存|写入|读取|download|upload|目录|磁盘/i.test(summary)) return 'storage_failed';
  if (/network|fetch|连接|代理/i.test(summary)) return 'network_failed';
  return 'unknown_error';
}

function isFailureCode(value: unknown): value is TaskFailureCode {
  return typeof value === 'string' && Object.prototype.hasOwnProperty.call(TASK_FAILURE_EXPLANATIONS, value);
}

const nonBlank = (value: unknown): string | undefined =>
  typeof value === 'string' && value.trim() !== '' ? value : undefined;

export interface TaskFailureView extends FailureExplanation {
  code: TaskFailureCode;
  summary: string;
}

/** The failure shown on a task card, or nothing for a task that did not fail. */
export function taskFailure(task: TaskRecord): TaskFailureView | undefined {
  const errorSummary = nonBlank(task.errorSummary);
  if (!errorSummary && task.status !== 'failed') return undefined;
  const metadata = task.metadata ?? {};
  const given = nonBlank(metadata.errorCode) ?? nonBlank(metadata.code);
  const code = given ?? leadingTransportCode(errorSummary ?? '') ?? classifyErrorSummary(errorSummary ?? '');
  const resolved: TaskFailureCode = isFailureCode(code) ? code : 'unknown_error';
  const explanation = TASK_FAILURE_EXPLANATIONS[resolved];
  return {
    ...explanation,
    code: resolved,
    summary: errorSummary ? providerFailureText(errorSummary) : explanation.title,
  };
}

/** "850ms", "42s", "1m 1s", "2m". */
export function formatDuration(ms: number): string {
  if (ms < 1000) return `${Math.round(ms)}ms`;
  const seconds = Math.round(ms / 1000);
  if (seconds < 60) return `${seconds}s`;
  const minutes = Math.floor(seconds / 60);
  const rest = seconds % 60;
  return rest === 0 ? `${minutes}m` : `${minutes}m ${rest}s`;
}

export function taskProviderTaskId(task: TaskRecord): string | undefined {
  const metadata = task.metadata ?? {};
  const metadataIds = Array.isArray(metadata.providerTaskIds) ? metadata.providerTaskIds : [];
  return (
    nonBlank(task.providerTaskId) ??
    (Array.isArray(task.providerTaskIds) ? nonBlank(task.providerTaskIds[0]) : undefined) ??
    nonBlank(metadata.providerTaskId) ??
    metadataIds.map(nonBlank).find((id) => id !== undefined)
  );
}

export function taskRatio(task: TaskRecord): string | undefined {
  const metadata = task.metadata ?? {};
  return (
    nonBlank(task.aspectRatio) ??
    nonBlank(metadata.aspectRatio) ??
    nonBlank(metadata.size) ??
    nonBlank(metadata.outputRatio)
  );
}

export function taskResolution(task: TaskRecord): string | undefined {
  return nonBlank(task.resolution) ?? nonBlank(task.metadata?.resolution);
}

export function taskCost(task: TaskRecord): number | undefined {
  const metadata = task.metadata ?? {};
  return [task.costEstimate, metadata.costEstimate, metadata.cost].find(
    (value): value is number => typeof value === 'number' && Number.isFinite(value),
  );
}

/** The lower-cased text the page's search looks in, one field a line. */
export function taskSearchText(task: TaskRecord): string {
  const json = (value: unknown) => (value === undefined ? '' : JSON.stringify(value));
  return [
    task.toolName,
    task.inputSummary,
    task.productName,
    task.modelName,
    task.providerId,
    task.platformId,
    task.errorSummary,
    task.filePath,
    task.prompt,
    task.format,
    task.aspectRatio,
    task.resolution,
    taskProviderTaskId(task),
    Array.isArray(task.providerTaskIds) ? task.providerTaskIds.join(' ') : '',
    json(task.generationParams),
    json(task.metadata),
  ]
    .map((value) => (value === undefined || value === null ? '' : String(value)))
    .join('\n')
    .toLowerCase();
}

export type TaskStatusFilter = 'all' | 'running' | 'queued' | 'succeeded' | 'failed';

export function filterTasks(tasks: readonly TaskRecord[], status: TaskStatusFilter, search: string): TaskRecord[] {
  const needle = search.trim().toLowerCase();
  return tasks.filter(
    (task) => (status === 'all' || task.status === status) && (needle === '' || taskSearchText(task).includes(needle)),
  );
}

export const TASKS_PAGE_SIZE = 30;

export function pageCount(total: number, pageSize = TASKS_PAGE_SIZE): number {
  return Math.max(1, Math.ceil(total / pageSize));
}
