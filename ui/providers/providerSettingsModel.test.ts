import { describe, expect, it } from 'vitest';
import { builtInProviders, preferencesForSelectedProvider, type ProviderConfig } from './catalog';
import {
  applyReadModels,
  applyTestedModel,
  backupProvider,
  bulkEnabled,
  filterPool,
  isHttpUrl,
  poolRows,
  roleLabel,
  setSlot,
  slotView,
  sortForGroups,
  toggleCapability,
} from './providerSettingsModel';

const builtIns = builtInProviders();
const byId = (id: string) => builtIns.find((provider) => provider.id === id) as ProviderConfig;

describe('backup provider and roles', () => {
  it.each([
    ['the preference', builtIns, 'openai', 'apimart', 'openai'],
    ['the mirror when the preference names nothing', builtIns, 'gone', 'apimart', 'apimart-mirror'],
    ['EvoLink without a mirror', builtIns.filter((p) => p.id !== 'apimart-mirror'), '', 'apimart', 'evolink'],
    ['the first other provider', [byId('openai'), byId('deepseek')], '', 'openai', 'deepseek'],
    ['the first when alone', [byId('openai')], '', 'openai', 'openai'],
  ])('%s', (_name, providers, fallbackId, currentId, expected) => {
    const current = providers.find((provider) => provider.id === currentId);
    expect(backupProvider(providers, fallbackId, current)?.id).toBe(expected);
  });

  it('labels current, backup, external, custom and official providers', () => {
    const current = byId('apimart');
    const backup = byId('apimart-mirror');
    expect(
      [current, backup, byId('evolink'), byId('custom-openai-compatible'), byId('openai')].map((p) =>
        roleLabel(p, current, backup),
      ),
    ).toEqual(['主用', '备用', '外部', '自定义', '']);
  });

  it('switching the main provider to the current backup swaps them', () => {
    const next = preferencesForSelectedProvider(
      { defaultProviderId: 'apimart', fallbackProviderId: 'apimart-mirror' },
      'apimart',
      'apimart-mirror',
    );
    expect(next).toEqual({ defaultProviderId: 'apimart-mirror', fallbackProviderId: 'apimart' });
  });

  it('sorts by the fixed id order, unknown ids after by name', () => {
    const extra = { ...byId('openai'), id: 'zzz', name: 'A 网关' };
    const ids = sortForGroups([byId('deepseek'), extra, byId('openai'), byId('evolink'), byId('dashscope')]).map(
      (p) => p.id,
    );
    expect(ids).toEqual(['evolink', 'openai', 'deepseek', 'zzz', 'dashscope']);
  });
});

describe('base URL check', () => {
  it.each([
    ['https://api.example.com/v1', true],
    ['http://127.0.0.1:8080/v1', true],
    ['ftp://example.com', false],
    ['javascript:alert(1)', false],
    ['api.example.com/v1', false],
    ['', false],
  ])('%s', (url, ok) => {
    expect(isHttpUrl(url)).toBe(ok);
  });
});

describe('default slots', () => {
  const provider = (fields: Partial<ProviderConfig>): ProviderConfig => ({ ...byId('openai'), ...fields });
  it.each([
    [{ llmModel: 'gpt-5.1' }, 'llmModel', { shown: 'gpt-5.1', status: '可用' }],
    [{ llmModel: 'mystery-model' }, 'llmModel', { shown: 'mystery-model', status: '未读取' }],
    [{ llmModel: '', modelCatalog: ['deepseek-chat'] }, 'llmModel', { shown: 'deepseek-chat', status: '未配置' }],
    [{ llmModel: '', modelCatalog: [] }, 'llmModel', { shown: 'gpt-5.1-mini', status: '未配置' }],
    [{ imageModel: '', modelCatalog: [] }, 'imageModel', { shown: 'gpt-image-2', status: '未配置' }],
    [{ videoModel: '', modelCatalog: [] }, 'videoModel', { shown: 'doubao-seedance-2.0', status: '未配置' }],
  ] as const)('%j %s', (fields, slot, expected) => {
    expect(slotView(provider(fields as Partial<ProviderConfig>), slot)).toMatchObject(expected);
  });

  it('choosing a model adds it to the enabled list and the catalog; 未配置 empties the slot', () => {
    const chosen = setSlot(byId('openai'), 'videoModel', 'veo-3');
    expect(chosen.videoModel).toBe('veo-3');
    expect(chosen.models).toContain('veo-3');
    expect(chosen.modelCatalog).toContain('veo-3');
    expect(setSlot(chosen, 'videoModel', '').videoModel).toBe('');
  });
});

describe('model pool', () => {
  const provider: ProviderConfig = {
    ...byId('openai'),
    modelCatalog: ['gpt-5.1', 'gpt-image-2', 'text-embedding-3', 'sora-2'],
    models: ['gpt-5.1'],
  };

  it.each([
    [{ search: 'GPT', type: 'all', state: 'all' }, ['gpt-5.1', 'gpt-image-2']],
    [{ search: '', type: 'image-generation', state: 'all' }, ['gpt-image-2']],
    [{ search: '', type: 'all', state: 'enabled' }, ['gpt-5.1']],
    [{ search: '', type: 'all', state: 'disabled' }, ['gpt-image-2', 'text-embedding-3', 'sora-2']],
    [{ search: '', type: 'embedding', state: 'recommended' }, []],
  ] as const)('%j', (filters, ids) => {
    expect(filterPool(poolRows(provider), { ...filters }).map((row) => row.id)).toEqual(ids);
  });

  it('bulk actions enable the recommendation, add or remove the shown models', () => {
    expect(bulkEnabled(provider, 'enable_filtered', ['sora-2'])).toEqual(['gpt-5.1', 'sora-2']);
    expect(bulkEnabled(provider, 'disable_filtered', ['gpt-5.1'])).toEqual([]);
    expect(bulkEnabled(provider, 'recommended', [])).not.toContain('text-embedding-3');
  });

  it('a capability toggle overrides the tags of that model only', () => {
    const next = toggleCapability(provider, 'gpt-5.1', 'vision-text-output', false);
    expect(next.modelCapabilityOverrides?.['gpt-5.1']).not.toContain('vision-text-output');
    expect(next.modelCapabilityOverrides?.['gpt-image-2']).toBeUndefined();
    const on = toggleCapability(next, 'gpt-5.1', 'image-edit', true);
    expect(on.modelCapabilityOverrides?.['gpt-5.1']).toContain('image-edit');
  });
});

describe('reading the list and testing', () => {
  it('a list of embedding models only leaves just the current slot values enabled', () => {
    const provider = {
      ...byId('openai'),
      llmModel: 'gpt-5.1-mini',
      visionModel: '',
      imageModel: 'gpt-image-2',
      videoModel: '',
    };
    const next = applyReadModels(provider, ['text-embedding-3-small', 'text-embedding-3-large']);
    expect(next.modelCatalog).toEqual(['text-embedding-3-small', 'text-embedding-3-large']);
    expect(next.models).toEqual(['gpt-5.1-mini', 'gpt-image-2']);
  });

  it('a huge, duplicated list keeps the curation of the slots', () => {
    const ids = Array.from({ length: 10_000 }, (_, i) => `model-${i}`);
    const next = applyReadModels({ ...byId('apimart') }, ids);
    expect(next.modelCatalog).toHaveLength(10_000);
    expect(next.llmModel).toBe('gpt-5.4-mini');
  });

  it('a test answered by a model that was not enabled makes it the text model', () => {
    const next = applyTestedModel(byId('openai'), 'gpt-4.1');
    expect(next.llmModel).toBe('gpt-4.1');
    expect(next.models).toContain('gpt-4.1');
    expect(next.modelCatalog).toContain('gpt-4.1');
  });
});
