// Routing: which providers a tool may call for a capability, in order, and the failover run that moves to
// the next provider after a retryable failure. Also the tool log-entry builders every tool uses.
import { normalizeLogEntry, type LogEntry, type LogLevel } from '../core/logEntries';
import type { ProviderCapability, ProviderConfig } from './catalog';
import { classifyProviderFailure, normalizeAppError, type ClassifiedProviderFailure } from '../core/errors';

export type RouteKind = 'llm' | 'vision' | 'image' | 'video';

export const ROUTE_CAPABILITY: Readonly<Record<RouteKind, ProviderCapability>> = {
  llm: 'chat',
  vision: 'chat',
  image: 'image',
  video: 'video',
};

export interface RoutingContext {
  providers: readonly ProviderConfig[];
  provider?: ProviderConfig | null;
  preferences: { defaultProviderId?: string; fallbackProviderId?: string };
  providerKeyPresence?: Readonly<Record<string, boolean>>;
  providerKeyReady?: boolean;
  resolveProviderKeyReady?: (providerId: string) => boolean;
  platform?: { id?: string } | null;
  log?: (entries: LogEntry[]) => void;
}

export interface ProviderRoute {
  provider: ProviderConfig;
  model: string;
  kind: RouteKind;
  usedFallback: boolean;
  reason: string;
}

export interface FailoverOptions {
  toolId: string;
  toolName: string;
  eventPrefix: string;
  taskId?: string;
  platformId?: string;
  routeFilter?: (route: ProviderRoute) => boolean;
  routeFilterLabel?: string;
  metadata?: Record<string, unknown>;
}

export interface FailoverAttempt {
  route: ProviderRoute;
  attemptIndex: number;
  attemptCount: number;
  previousErrors: ClassifiedProviderFailure[];
}

function candidates(context: RoutingContext): ProviderConfig[] {
  const list = context.providers.length > 0 ? [...context.providers] : context.provider ? [context.provider] : [];
  const byId = (id: string | undefined) => (id ? list.find((provider) => provider.id === id) : undefined);
  const lead: ProviderConfig[] = [];
  const mainId = context.preferences.defaultProviderId || context.provider?.id;
  const current = context.provider ? (byId(context.provider.id) ?? context.provider) : undefined;
  for (const provider of [byId(mainId), current, byId(context.preferences.fallbackProviderId)]) {
    if (provider && !lead.some((item) => item.id === provider.id)) lead.push(provider);
  }
  return [...lead, ...list.filter((provider) => !lead.some((item) => item.id === provider.id))];
}

function keyReady(context: RoutingContext, provider: ProviderConfig): boolean {
  if (context.resolveProviderKeyReady) return context.resolveProviderKeyReady(provider.id);
  const presence = context.providerKeyPresence;
  if (presence && Object.prototype.hasOwnProperty.call(presence, provider.id)) return presence[provider.id] === true;
  return provider.id === context.provider?.id && context.providerKeyReady === true;
}

const set = (value: string | undefined): string | undefined =>
  typeof value === 'string' && value !== '' ? value : undefined;
const LLM_EXCLUDED = /image|dall|flux|sora|veo|video|kling|runway/i;

/** The model a provider would use for a kind, or nothing. */
export function routeModel(provider: ProviderConfig, kind: RouteKind): string | undefined {
  const enabled = (provider.models ?? []).filter((id) => typeof id === 'string' && id !== '');
  const llm = () => set(provider.llmModel) ?? enabled.find((id) => !LLM_EXCLUDED.test(id)) ?? enabled[0];
  switch (kind) {
    case 'llm':
      return llm();
    case 'vision':
      return (
        set(provider.visionModel) ??
        set(provider.llmModel) ??
        enabled.find((id) => /vision|gpt-4o|gpt-5|glm|qwen-vl|gemini/i.test(id)) ??
        enabled.find((id) => !LLM_EXCLUDED.test(id))
      );
    case 'image':
      return set(provider.imageModel) ?? enabled.find((id) => /image|dall|flux|midjourney|jimeng|kolors/i.test(id));
    case 'video':
      return set(provider.videoModel) ?? enabled.find((id) => /sora|veo|video|kling|runway|hailuo/i.test(id));
  }
}

interface RouteWalk {
  routes: ProviderRoute[];
  reasons: string[];
}

function walkRoutes(context: RoutingContext, kind: RouteKind): RouteWalk {
  const capability = ROUTE_CAPABILITY[kind];
  const routes: ProviderRoute[] = [];
  const reasons: string[] = [];
  candidates(context).forEach((provider, position) => {
    const capabilities = Array.isArray(provider.capabilities) ? provider.capabilities : [];
    if (!capabilities.includes(capability)) {
      reasons.push(`${provider.name}: 缺少 ${capability} 能力`);
      return;
    }
    if (!keyReady(context, provider)) {
      reasons.push(`${provider.name}: API Key 未就绪`);
      return;
    }
    const model = routeModel(provider, kind);
    if (!model) {
      reasons.push(`${provider.name}: 未配置 ${kind} 模型`);
      return;
    }
    routes.push({ provider, model, kind, usedFallback: position > 0, reason: position > 0 ? reasons.join('；') : '' });
  });
  return { routes, reasons };
}

export function listProviderRoutes(context: RoutingContext, kind: RouteKind): ProviderRoute[] {
  return walkRoutes(context, kind).routes;
}

export function pickProviderRoute(context: RoutingContext, kind: RouteKind): ProviderRoute | undefined {
  return listProviderRoutes(context, kind)[0];
}

// ---------------------------------------------------------------------------------------------------------
// Tool log entries

const SHALLOW_SENSITIVE = /(api[-_]?key|token|password|authorization|secret|验证码|verification|base64|dataurl)/i;
const SHALLOW_LIMIT = 600;

/** One level of redaction: sensitive members masked, long strings cut. */
export function shallowRedact(metadata: Record<string, unknown>): Record<string, unknown> {
  const result: Record<string, unknown> = {};
  for (const [key, value] of Object.entries(metadata)) {
    if (SHALLOW_SENSITIVE.test(key)) result[key] = '[redacted]';
    else if (typeof value === 'string' && value.length > SHALLOW_LIMIT)
      result[key] = `${value.slice(0, SHALLOW_LIMIT)}...[truncated]`;
    else result[key] = value;
  }
  return result;
}

export interface ToolLogInput {
  toolId: string;
  toolName: string;
  level?: LogLevel;
  category?: string;
  event: string;
  message: string;
  detail?: string;
  statusCode?: number;
  taskId?: string;
  providerId?: string;
  platformId?: string;
  source?: string;
  recoverable?: boolean;
  durationMs?: number;
  metadata?: Record<string, unknown>;
  context?: { provider?: { id?: string } | null; platform?: { id?: string } | null };
}

export function createToolLogEntry(input: ToolLogInput): LogEntry {
  return normalizeLogEntry({
    level: input.level ?? 'info',
    category: input.category ?? 'ui',
    scope: input.toolName,
    event: input.event,
    message: input.message,
    detail: input.detail,
    statusCode: input.statusCode,
    taskId: input.taskId,
    providerId: input.providerId ?? input.context?.provider?.id,
    platformId: input.platformId ?? input.context?.platform?.id,
    source: input.source ?? input.toolId,
    recoverable: input.recoverable,
    durationMs: input.durationMs,
    metadata: shallowRedact({ toolId: input.toolId, toolName: input.toolName, ...(input.metadata ?? {}) }),
  });
}

export function createToolDisabledLogEntry(input: ToolLogInput & { disabledReason: string }): LogEntry {
  const { disabledReason, ...rest } = input;
  return createToolLogEntry({
    ...rest,
    level: 'warning',
    category: 'ui',
    recoverable: true,
    metadata: { ...(input.metadata ?? {}), disabledReason },
  });
}

export function createProviderErrorLogEntry(
  input: Omit<ToolLogInput, 'message'> & { error: unknown; message?: string; fallbackMessage?: string },
): LogEntry {
  const normalized = normalizeAppError(input.error, {
    category: 'provider',
    statusCode: input.statusCode,
    fallbackMessage: input.fallbackMessage ?? input.message,
  });
  const { error: _error, fallbackMessage: _fallback, ...rest } = input;
  return createToolLogEntry({
    ...rest,
    level: 'error',
    category: 'provider',
    message: normalized.userMessage,
    detail: normalized.detail,
    statusCode: normalized.statusCode,
    recoverable: normalized.recoverable,
    metadata: {
      ...(input.metadata ?? {}),
      errorCode: normalized.code,
      providerErrorCode: normalized.providerErrorCode,
      providerErrorType: normalized.providerErrorType,
      providerRequestId: normalized.providerRequestId,
      retryable: normalized.retryable,
      statusCode: normalized.statusCode,
    },
  });
}

// ---------------------------------------------------------------------------------------------------------
// Failover

export async function runWithProviderFailover<T>(
  context: RoutingContext,
  kind: RouteKind,
  operation: (attempt: FailoverAttempt) => Promise<T>,
  options: FailoverOptions,
): Promise<T> {
  const walk = walkRoutes(context, kind);
  const routes = options.routeFilter ? walk.routes.filter(options.routeFilter) : walk.routes;
  if (routes.length === 0) {
    const requirement = options.routeFilterLabel ? `；当前工具要求：${options.routeFilterLabel}` : '';
    throw new Error(`没有可用的 ${kind} Provider${requirement}。${walk.reasons.join('；')}`);
  }
  const previousErrors: ClassifiedProviderFailure[] = [];
  for (let index = 0; index < routes.length; index += 1) {
    const route = routes[index];
    try {
      return await operation({
        route,
        attemptIndex: index,
        attemptCount: routes.length,
        previousErrors: [...previousErrors],
      });
    } catch (error) {
      const normalized = normalizeAppError(error, {
        category: 'provider',
        fallbackMessage: `${route.provider.name} 调用失败。`,
      });
      const classified = classifyProviderFailure(error, normalized.statusCode);
      previousErrors.push(classified);
      const middle = index < routes.length - 1;
      const retry = middle && classified.retryable;
      const entry = normalizeLogEntry({
        level: retry ? 'warning' : 'error',
        category: 'provider',
        scope: options.toolName,
        event: `${options.eventPrefix}${retry ? '.provider_failover_retry' : '.provider_failed'}`,
        message: retry ? `${route.provider.name} 调用失败，准备尝试备用 Provider。` : normalized.userMessage,
        detail: normalized.detail,
        statusCode: normalized.statusCode,
        taskId: options.taskId,
        providerId: route.provider.id,
        platformId: options.platformId ?? context.platform?.id,
        source: options.toolId,
        recoverable: retry,
        metadata: shallowRedact({
          ...(options.metadata ?? {}),
          kind,
          model: route.model,
          providerName: route.provider.name,
          attemptIndex: index + 1,
          attemptCount: routes.length,
          providerCandidateCount: walk.routes.length,
          filteredProviderCandidateCount: routes.length,
          routeFilterLabel: options.routeFilterLabel,
          retryable: classified.retryable,
          errorCode: normalized.code,
          providerErrorCode: normalized.providerErrorCode,
          providerErrorType: normalized.providerErrorType,
          providerRequestId: normalized.providerRequestId,
        }),
      });
      context.log?.([entry]);
      if (!retry) throw error;
    }
  }
  // Unreachable: the last attempt either returns or throws.
  throw new Error(`没有可用的 ${kind} Provider。`);
}
