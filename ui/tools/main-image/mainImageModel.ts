// What the image-set view shows, computed from its state: slots per kind, the status line, the kind
// status texts, readiness, the reason a run cannot start, photo limits and photo merging.
import type { ProviderConfig } from '../../providers/catalog';
import type { AssetRecord } from '../../runtime/records';
import { OUTPUT_KINDS, OUTPUT_KIND_INFO, referenceLimits, type OutputKind } from '../shared/outputKinds';
import type { ReferenceImage } from '../shared/pipeline';
import type { ConfigRow, ImageRecipe } from './planning';
import { IMAGE_TASK_PROVIDERS, type SlotStatus } from './suiteRun';

export interface GenerationSlot {
  id: string;
  outputType: OutputKind;
  index: number;
  size: string;
  status: SlotStatus;
  progress: number;
  taskId?: string;
  providerTaskId?: string;
  providerProgress?: number;
  /** When the current run took this slot, in milliseconds. */
  startedAt?: number;
  asset?: AssetRecord;
  errorSummary?: string;
}

export const RUNNING_STATUSES: ReadonlySet<SlotStatus> = new Set(['uploading', 'submitted', 'polling', 'downloading']);

export function slotLabel(slot: Pick<GenerationSlot, 'outputType' | 'index'>): string {
  return `${OUTPUT_KIND_INFO[slot.outputType].shortLabel} ${slot.index + 1}`;
}

/** Slots for the rows; existing slots of a kind keep their state by position. */
export function buildSlots(
  rows: readonly ConfigRow[],
  previous: readonly GenerationSlot[],
  uuid: () => string = () => crypto.randomUUID(),
): GenerationSlot[] {
  const slots: GenerationSlot[] = [];
  for (const kind of OUTPUT_KINDS) {
    const row = rows.find((item) => item.outputType === kind);
    const kept = previous.filter((slot) => slot.outputType === kind);
    for (let index = 0; index < (row?.count ?? 0); index += 1) {
      const existing = kept[index];
      slots.push(
        existing
          ? { ...existing, size: row?.size ?? existing.size }
          : {
              id: `${kind}-${index}-slot_${uuid()}`,
              outputType: kind,
              index,
              size: row?.size ?? '1:1',
              status: 'idle',
              progress: 0,
            },
      );
    }
  }
  return slots;
}

export function kindStatusText(slots: readonly GenerationSlot[], count: number): string {
  if (slots.length === 0) return '0% 等待生成';
  const failed = slots.filter((slot) => slot.status === 'failed').length;
  if (failed > 0) return `${failed} 张失败`;
  const running = slots.filter((slot) => RUNNING_STATUSES.has(slot.status));
  if (running.length > 0)
    return `${Math.round(slots.reduce((sum, slot) => sum + slot.progress, 0) / slots.length)}% 生成中`;
  const done = slots.filter((slot) => slot.status === 'succeeded').length;
  if (done > 0) return `${done}/${count} 已完成`;
  return '0% 等待生成';
}

export function runStatusLine(input: {
  planning: boolean;
  running: boolean;
  slots: readonly GenerationSlot[];
}): string {
  const total = input.slots.length;
  const done = input.slots.filter((slot) => slot.status === 'succeeded').length;
  const running = input.slots.filter((slot) => RUNNING_STATUSES.has(slot.status)).length;
  const failed = input.slots.filter((slot) => slot.status === 'failed').length;
  if (input.planning) return 'AI 正在优化套图方案';
  if (input.running) return `套图生成中：${done}/${total} 张完成，${running} 张运行中`;
  if (running > 0) return `任务运行中：${done}/${total} 张完成，${running} 张运行中`;
  if (failed > 0) return `本次有 ${failed} 张失败，可单独重试对应类型`;
  if (done > 0) return `已生成 ${done}/${total} 张`;
  return '等待输入商品信息并生成出图策略';
}

/** The photo limit W of an image model: at most 16. */
export function photoLimit(providerId: string, model: string): number {
  return Math.min(16, referenceLimits(providerId, model).maxImages);
}

export function imageGenerationReady(provider: ProviderConfig | undefined, model: string, keyReady: boolean): boolean {
  return provider !== undefined && IMAGE_TASK_PROVIDERS.has(provider.id) && model.trim() !== '' && keyReady;
}

export interface DisabledInput {
  imageReady: boolean;
  model: string;
  photos: readonly ReferenceImage[];
  unusablePhoto: boolean;
  limit: number;
  productName: string;
  selectionCount: number;
  recipes: readonly ImageRecipe[];
}

export const START_REASON = '开始生成';

export function runDisabledReason(input: DisabledInput): string {
  if (!input.imageReady) return '请先在系统设置中保存图片生成 API Key，并配置图片模型';
  if (input.model.trim() === '') return '请先在系统设置中选择图片模型';
  if (input.photos.length === 0) return '请上传至少一张商品主体图';
  if (input.unusablePhoto) return 'Web 端恢复的图片无法直接上传，请重新选择图片文件';
  if (input.photos.length > input.limit) return `商品主体图不能超过 ${input.limit} 张`;
  if (input.productName.trim() === '') return '请填写产品名称';
  if (input.selectionCount === 0) return '请至少选择一个包含模块';
  if (input.recipes.length === 0) return '请先点击智能优化生成出图策略';
  return START_REASON;
}

/** The plan text for the panel: markdown marks removed, white space collapsed, cut to 96 characters. */
export function planSummary(planText: string, templateLabel: string): string {
  const plain = planText
    .replace(/[#*_`>|-]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  if (plain === '') return `点击智能优化后生成出图策略。当前排版为 ${templateLabel}。`;
  const chars = [...plain];
  return chars.length > 96 ? `${chars.slice(0, 96).join('')}...` : plain;
}

export function sizeOptions(platformRatios: readonly string[]): string[] {
  return [...new Set([...platformRatios, '1:1', '3:4', '4:5', '16:9', '9:16', 'auto'])];
}

export function photoKey(photo: Pick<ReferenceImage, 'name' | 'size' | 'mime'>): string {
  return `${photo.name}::${photo.size}::${photo.mime}`;
}

/** New photos go in front; duplicates (same name, size and type) are skipped; the list is capped at the limit. */
export function addPhotos(
  existing: readonly ReferenceImage[],
  incoming: readonly ReferenceImage[],
  limit: number,
): { photos: ReferenceImage[]; added: number; duplicates: number; truncated: number } {
  const known = new Set(existing.map(photoKey));
  const fresh: ReferenceImage[] = [];
  let duplicates = 0;
  for (const photo of incoming) {
    const key = photoKey(photo);
    if (known.has(key)) duplicates += 1;
    else {
      known.add(key);
      fresh.push(photo);
    }
  }
  const room = Math.max(0, limit - existing.length);
  const taken = fresh.slice(0, room);
  return {
    photos: [...taken, ...existing].slice(0, limit),
    added: taken.length,
    duplicates,
    truncated: fresh.length - taken.length,
  };
}

export function addedPhotosNotice(added: number, duplicates: number, truncated: number): string {
  return `已添加 ${added} 张商品主体图${duplicates > 0 ? `，${duplicates} 张已存在` : ''}${truncated > 0 ? `，${truncated} 张超出上限未导入` : ''}。`;
}

/** Time a running picture has taken so far, in whole seconds. */
export function elapsedText(startedAt: number | undefined, nowMs: number): string {
  return startedAt === undefined ? '' : `已用时 ${Math.max(0, Math.floor((nowMs - startedAt) / 1000))} 秒`;
}
