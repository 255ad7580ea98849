// The marketing-image tool's readiness checks: provider, API, storage, agent, brief, references, parameters
// and the running state, the first blocking reason and the four chips of the status strip.
import type { ReferenceImage } from '../shared/pipeline';
import { MARKETING_PROVIDERS, MAX_COUNT, MIN_COUNT, RATIOS, RESOLUTIONS, type MarketingMode } from './marketingModel';
import { canUpload } from './marketingReferences';

export type Severity = 'ready' | 'warning' | 'blocked';

export interface Check {
  id: 'provider' | 'api' | 'storage' | 'agent' | 'brief' | 'reference' | 'params' | 'running';
  label: string;
  ok: boolean;
  code: string;
  severity: Severity;
  detail: string;
}

export interface CheckInput {
  route?: { providerId: string; providerName: string; model: string; keyReady: boolean };
  storageReady: boolean;
  agent: ResolvedMarketingAgent;
  brief: string;
  mode: MarketingMode;
  references: readonly ReferenceImage[];
  referenceSizeLimitMb: number;
  count: number;
  ratio: string;
  resolution: string;
  running: boolean;
  nowMs: number;
}

const check = (id: Check['id'], label: string, severity: Severity, code: string, detail: string): Check => ({
  id,
  label,
  ok: severity === 'ready',
  severity,
  code,
  detail,
});

export function buildChecks(input: CheckInput): Check[] {
  const checks: Check[] = [];
  const route = input.route;
  if (!route)
    checks.push(
      check(
        'provider',
        '图片 Provider',
        'blocked',
        'provider.route_missing',
        '没有可用图片 Provider 路由；请检查图片能力、模型和 API Key。',
      ),
    );
  else if (!route.keyReady)
    checks.push(
      check(
        'provider',
        '图片 Provider',
        'blocked',
        'provider.key_missing',
        `${route.providerName} 的 API Key 未就绪，请到系统设置检查 Provider 密钥。`,
      ),
    );
  else if (!route.model)
    checks.push(
      check(
        'provider',
        '图片 Provider',
        'blocked',
        'provider.model_missing',
        `${route.providerName} 未配置图片生成模型，请到系统设置检查图片模型。`,
      ),
    );
  else
    checks.push(
      check('provider', '图片 Provider', 'ready', 'provider.ready', `${route.providerName} / ${route.model}`),
    );

  if (route && !MARKETING_PROVIDERS.includes(route.providerId))
    checks.push(
      check(
        'api',
        'API 适配',
        'blocked',
        'api.task_image_unsupported',
        `${route.providerName} 暂未接入营销生图使用的任务式图片生成接口。`,
      ),
    );
  else
    checks.push(
      check('api', 'API 适配', 'ready', 'api.task_image_supported', '当前 Provider 已接入任务式图片生成接口。'),
    );

  checks.push(
    input.storageReady
      ? check('storage', '本地存储', 'ready', 'storage.ready', '生成结果会写入统一工作区、任务记录和画廊。')
      : check('storage', '本地存储', 'blocked', 'storage.unavailable', '本地工作区未就绪，无法保存生成图片。'),
  );

  checks.push(agentCheck(input.agent));

  checks.push(
    input.brief.trim() !== ''
      ? check('brief', '营销需求', 'ready', 'brief.ready', '卖点与画面要求已填写。')
      : check('brief', '营销需求', 'blocked', 'brief.missing', '请填写卖点与画面要求。'),
  );

  checks.push(referenceCheck(input));

  const countValid = Number.isInteger(input.count) && input.count >= MIN_COUNT && input.count <= MAX_COUNT;
  const ratioValid = RATIOS.includes(input.ratio);
  const resolutionValid = (RESOLUTIONS as readonly string[]).includes(input.resolution);
  checks.push(
    countValid && ratioValid && resolutionValid
      ? check(
          'params',
          '参数',
          'ready',
          'params.checked',
          `数量 ${input.count} 张，比例 ${input.ratio}，清晰度 ${input.resolution.toUpperCase()}。`,
        )
      : check(
          'params',
          '参数',
          'blocked',
          'params.invalid',
          `生成参数不合法：数量 ${input.count}，比例 ${input.ratio || '未设置'}，清晰度 ${input.resolution}。数量范围 ${MIN_COUNT}-${MAX_COUNT}，请重新设置。`,
        ),
  );

  checks.push(
    input.running
      ? check('running', '运行状态', 'blocked', 'runtime.busy', '当前任务正在生成中，请等待结束后再提交。')
      : check('running', '运行状态', 'ready', 'runtime.idle', '当前工具窗口可提交新任务。'),
  );
  return checks;
}

export interface ResolvedMarketingAgent {
  name?: string;
  /** The choice was unusable and the tool default stood in. */
  fellBack: boolean;
  missingReason?: 'no-agents' | 'default-unavailable' | 'selected-unavailable';
}

const FALLBACK_REASONS: Readonly<Record<string, string>> = {
  'selected-unavailable': '请检查旧草稿或工具绑定里的 Agent 是否已禁用、删除或不兼容图片工具。',
  'default-unavailable': '请检查默认 Agent 是否已禁用。',
  'no-agents': '请重新绑定可用图片或提示词 Agent。',
};

function agentCheck(agent: ResolvedMarketingAgent): Check {
  if (!agent.name)
    return check(
      'agent',
      '生成 Agent',
      'blocked',
      'agent.missing',
      '请在系统设置 > Agent 中心为营销生图绑定图片或提示词 Agent。',
    );
  if (agent.fellBack) {
    const reason =
      (agent.missingReason && FALLBACK_REASONS[agent.missingReason]) ?? '请到系统设置 > Agent 中心确认营销生图绑定。';
    return check(
      'agent',
      '生成 Agent',
      'warning',
      'agent.fallback',
      `原选择的 Agent 不可用，已回退到 ${agent.name}。${reason}`,
    );
  }
  return check('agent', '生成 Agent', 'ready', 'agent.bound', agent.name);
}

function referenceCheck(input: CheckInput): Check {
  const label = input.mode === 'image' ? '参考图' : '参考图可选';
  const providerId = input.route?.providerId ?? '';
  const limitBytes = input.referenceSizeLimitMb * 1024 * 1024;
  const oversized = input.references.filter((reference) => reference.size > limitBytes).length;
  if (oversized > 0)
    return check(
      'reference',
      label,
      'blocked',
      'reference.size_exceeded',
      `有 ${oversized} 张参考图超过当前模型 ${input.referenceSizeLimitMb}MB 限制，请压缩或更换图片。`,
    );
  const ready = input.references.filter((reference) => canUpload(reference, providerId, input.nowMs)).length;
  const notReady = input.references.filter((reference) => !canUpload(reference, providerId, input.nowMs));
  const expired = notReady.filter((reference) => reference.remoteUrl).length;
  const unavailable = notReady.length - expired;
  if (input.mode === 'image' && ready === 0) {
    if (expired > 0)
      return check(
        'reference',
        label,
        'blocked',
        'reference.remote_expired',
        `有 ${expired} 张参考图远程 URL 已过期且没有可重新上传的本地来源，请重新选择图片。`,
      );
    if (unavailable > 0)
      return check(
        'reference',
        label,
        'blocked',
        'reference.unavailable',
        `有 ${unavailable} 张恢复的参考图不可上传，请重新选择本地图片或从画廊导入。`,
      );
    return check('reference', label, 'blocked', 'reference.required_missing', '图生图模式需要至少一张可上传参考图。');
  }
  if (notReady.length > 0) {
    if (expired > 0)
      return check(
        'reference',
        label,
        'warning',
        'reference.partial_remote_expired',
        `当前 ${ready} 张可用，${expired} 张远程 URL 已过期，需要重新选择或等待本地文件重新上传。`,
      );
    return check(
      'reference',
      label,
      'warning',
      'reference.partial_unavailable',
      `当前 ${ready} 张可用，${unavailable} 张恢复图片需重新选择。`,
    );
  }
  return check(
    'reference',
    label,
    'ready',
    'reference.ready',
    input.mode === 'image'
      ? `图生图模式已选择 ${ready} 张可上传参考图。`
      : `文生图模式可不上传参考图；当前 ${ready} 张。`,
  );
}

export const DEFAULT_BLOCKING = '当前参数暂不可提交。';

export function blockingReason(checks: readonly Check[]): string | undefined {
  const blocked = checks.find((item) => item.severity === 'blocked');
  return blocked ? blocked.detail || DEFAULT_BLOCKING : undefined;
}

/** The four chips of the status strip. */
export function statusChips(
  checks: readonly Check[],
  mode: MarketingMode,
): { label: string; detail: string; severity: Severity }[] {
  const byId = (id: Check['id']) => checks.find((item) => item.id === id) as Check;
  const system = (['provider', 'api', 'storage', 'running'] as const).map(byId);
  const bad = system.find((item) => item.severity === 'blocked') ?? system.find((item) => !item.ok);
  const systemChip = bad
    ? { label: bad.label, detail: bad.detail, severity: bad.severity }
    : {
        label: '系统就绪',
        detail: system.map((item) => `${item.label}: ${item.detail}`).join('；'),
        severity: 'ready' as Severity,
      };
  const params = byId('params');
  const fourth = !params.ok ? params : mode === 'image' ? byId('reference') : params;
  return [systemChip, byId('agent'), byId('brief'), fourth].map((item) => ({
    label: item.label,
    detail: item.detail,
    severity: item.severity,
  }));
}
