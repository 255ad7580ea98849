// The four kinds of picture every image tool makes, what each provider model can do per task, and the
// file and run names the tools give their output.

export type OutputKind = 'main' | 'detail' | 'sku' | 'whiteBackground';

/** Always handled in this order. */
export const OUTPUT_KINDS: readonly OutputKind[] = ['main', 'detail', 'sku', 'whiteBackground'];

export interface OutputKindInfo {
  id: OutputKind;
  label: string;
  shortLabel: string;
  instruction: string;
}

export const OUTPUT_KIND_INFO: Readonly<Record<OutputKind, OutputKindInfo>> = {
  main: {
    id: 'main',
    label: '商品主图',
    shortLabel: '主图',
    instruction: '生成电商主图，商品主体清晰，占比明确，卖点层级适合移动端首屏浏览。',
  },
  detail: {
    id: 'detail',
    label: '详情页场景图',
    shortLabel: '详情',
    instruction: '生成详情页展示图，突出材质、功能、使用场景和局部细节，适合商品详情页分屏展示。',
  },
  sku: {
    id: 'sku',
    label: 'SKU 图',
    shortLabel: 'SKU',
    instruction: '生成 SKU 展示图，突出规格、颜色或组合差异，保持同一商品系列视觉一致。',
  },
  whiteBackground: {
    id: 'whiteBackground',
    label: '白底图',
    shortLabel: '白底',
    instruction: '生成白底商品图，纯白背景，商品轮廓干净，不添加促销文字和复杂装饰。',
  },
};

export function isOutputKind(value: unknown): value is OutputKind {
  return typeof value === 'string' && (OUTPUT_KINDS as readonly string[]).includes(value);
}

// ---------------------------------------------------------------------------------------------------------
// Model capabilities

export type RequestBodyStyle = 'standard' | 'ratio-and-quality';

export interface ImageModelCapability {
  id: string;
  providerId: string;
  supportsBatchN: boolean;
  maxN: number;
  maxReferenceImages: number;
  maxReferenceImageSizeMb: number;
  body: RequestBodyStyle;
}

interface CapabilityRule extends Omit<ImageModelCapability, 'id' | 'providerId'> {
  providers: readonly string[];
  matches(model: string): boolean;
}

const exactly = (name: string) => (model: string) => model.trim().toLowerCase() === name;
const GATEWAYS = ['apimart', 'apimart-mirror', 'evolink'] as const;

const RULES: readonly CapabilityRule[] = [
  {
    providers: GATEWAYS,
    matches: exactly('gpt-image-2'),
    supportsBatchN: true,
    maxN: 10,
    maxReferenceImages: 16,
    maxReferenceImageSizeMb: 50,
    body: 'standard',
  },
  {
    providers: ['apimart', 'apimart-mirror'],
    matches: exactly('gemini-3.1-flash-image-preview'),
    supportsBatchN: true,
    maxN: 4,
    maxReferenceImages: 14,
    maxReferenceImageSizeMb: 10,
    body: 'standard',
  },
  {
    providers: ['evolink'],
    matches: (model) => exactly('gemini-3.1-flash-image-preview')(model) || model.toLowerCase().includes('nanobanana'),
    supportsBatchN: false,
    maxN: 1,
    maxReferenceImages: 14,
    maxReferenceImageSizeMb: 20,
    body: 'ratio-and-quality',
  },
];

const MODEL_IDS: Readonly<Record<string, string>> = {
  'gpt-image-2': 'gpt-image-2',
  'gemini-3.1-flash-image-preview': 'gemini-3.1-flash-image-preview',
};

/** The capability entry of a provider's model; unlisted pairs get the conservative generic entry. */
export function imageModelCapabilities(providerId: string, model: string): ImageModelCapability {
  for (const rule of RULES) {
    if (!rule.providers.includes(providerId) || !rule.matches(model)) continue;
    const name = MODEL_IDS[model.trim().toLowerCase()] ?? 'gemini-3.1-flash-image-preview';
    const { supportsBatchN, maxN, maxReferenceImages, maxReferenceImageSizeMb, body } = rule;
    return {
      id: `${providerId}:${name}`,
      providerId,
      supportsBatchN,
      maxN,
      maxReferenceImages,
      maxReferenceImageSizeMb,
      body,
    };
  }
  return {
    id: `${providerId}:openai-compatible-image`,
    providerId,
    supportsBatchN: true,
    maxN: 1,
    maxReferenceImages: 8,
    maxReferenceImageSizeMb: 20,
    body: 'standard',
  };
}

export function supportsSeveralPicturesPerTask(providerId: string, model: string): boolean {
  return imageModelCapabilities(providerId, model).supportsBatchN;
}

export function maxPicturesPerTask(providerId: string, model: string): number {
  return imageModelCapabilities(providerId, model).maxN;
}

export function referenceLimits(providerId: string, model: string): { maxImages: number; maxImageSizeMb: number } {
  const entry = imageModelCapabilities(providerId, model);
  return { maxImages: entry.maxReferenceImages, maxImageSizeMb: entry.maxReferenceImageSizeMb };
}

// ---------------------------------------------------------------------------------------------------------
// Names

/** A name safe for a file: separators, reserved marks and white space become single dashes. */
export function sanitizeName(name: string): string {
  const cleaned = name
    .trim()
    .replace(/[\\/:*?"<>|\s]+/g, '-')
    .replace(/-+/g, '-')
    .replace(/^-+|-+$/g, '');
  return cleaned === '' ? 'asset' : cleaned;
}

export function defaultAssetTitle(productName: string, kind: OutputKind, index: number): string {
  const product = sanitizeName(productName.trim() || '未命名商品');
  return `${product}-${sanitizeName(OUTPUT_KIND_INFO[kind].label)}-${String(index + 1).padStart(2, '0')}`;
}

export function newSuiteRunId(now: Date = new Date(), uuid: () => string = () => crypto.randomUUID()): string {
  return `suite_${now.toISOString().replace(/[:.]/g, '-')}_run_${uuid()}`;
}
