// @vitest-environment jsdom
// The AI analysis: what is sent, the record its answer is saved as, failures, the missing key and cancelling.
import { act, useState } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LogEntry } from '../../core/logEntries';
import { getPlatformProfile } from '../../core/platformProfiles';
import { builtInProviders } from '../../providers/catalog';
import type { RoiAnalysisInput } from '../../providers/providerClient';
import { defaultAppPreferences } from '../../runtime/preferences';
import { testToolHost } from '../shared/testing/testHost';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import type { RoiMode } from './roiHistory';
import type { RoiPorts } from './roiPorts';
import { freshWork, roiToolLog, type RoiSession, type Work } from './roiSession';
import { useRoiAgent } from './useRoiAgent';
import { useRoiAnalysis } from './useRoiAnalysis';
import { useRoiCalculation } from './useRoiCalculation';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type AnalysisState = ReturnType<typeof useRoiAnalysis>;
interface Probe {
  analysis: AnalysisState;
  work: Work;
}

const analyze = vi.fn<(input: RoiAnalysisInput) => Promise<string>>();
const ports = { analyze } as unknown as RoiPorts;
const show = vi.fn<(text: string) => void>();
const setError = vi.fn<(mode: RoiMode, text: string) => void>();
const showSaved = vi.fn<(id: string) => void>();
const report = vi.fn<(probe: Probe) => void>();
let logged: LogEntry[];
let context: ToolRuntimeContext;
let root: Root;

function Harness({ context, report }: { context: ToolRuntimeContext; report: (probe: Probe) => void }) {
  const platform = context.platform;
  const [work, setWork] = useState(() => freshWork(platform, '保温杯'));
  const figures = useRoiCalculation(platform, work);
  const providers = useRoiAgent(context);
  const session: RoiSession = {
    context,
    ports,
    platform,
    providerId: context.selectedProviderId,
    work,
    setWork,
    patch: (next) => setWork((previous) => ({ ...previous, ...next })),
    show,
    setError,
    log: (entries) => context.log(entries),
    toolLog: roiToolLog({ providerId: '', platformId: platform.id, work, agentMeta: {} }),
  };
  report({ analysis: useRoiAnalysis(session, providers, figures, { showSaved }), work });
  return null;
}

function render(keyReady: boolean) {
  const providers = builtInProviders();
  context = {
    platform: getPlatformProfile('京东'),
    setPlatformId: vi.fn(),
    provider: providers[0],
    providers,
    providerKeyPresence: keyReady ? Object.fromEntries(providers.map((provider) => [provider.id, true])) : {},
    selectedProviderId: providers[0].id,
    providerKeyReady: keyReady,
    resolveProviderKeyReady: () => keyReady,
    storageInfo: undefined,
    preferences: defaultAppPreferences(),
    assets: [],
    loadGalleryAssets: vi.fn(() => Promise.resolve([])),
    loadTaskRecords: vi.fn(() => Promise.resolve([])),
    setToolAgentBinding: vi.fn(),
    log: (entries) => logged.push(...entries),
    enqueueTask: vi.fn(),
    updateTask: vi.fn(),
    recordAsset: vi.fn(),
    recordExportedAsset: vi.fn(),
    saveToolRun: vi.fn(),
    updateToolRun: vi.fn(),
    roiHistory: [],
    saveRoiHistory: vi.fn(),
    updateRoiHistory: vi.fn(),
    deleteRoiHistory: vi.fn(),
    host: testToolHost(),
  };
  act(() => {
    root.render(<Harness context={context} report={report} />);
  });
}

const latest = () => report.mock.calls[report.mock.calls.length - 1][0];
const request = (mode: RoiMode) =>
  act(async () => {
    await latest().analysis.requestAnalysis(mode);
  });
const events = () => logged.map((entry) => entry.event);
const saved = () => vi.mocked(context.saveRoiHistory).mock.calls.map(([record]) => record);

beforeEach(() => {
  logged = [];
  for (const spy of [analyze, show, setError, showSaved, report]) spy.mockReset();
  root = createRoot(document.createElement('div'));
});
afterEach(() => {
  act(() => root.unmount());
});

describe('useRoiAnalysis', () => {
  it.each([
    ['single', '保温杯', 'analysis', 'activeId', 'roi.ai_analysis'],
    ['multi', '保温杯 · 多 SKU', 'multiAnalysis', 'activeMultiId', 'roi.multi_ai_analysis'],
  ] as const)('saves a %s answer as a history record and puts it on the work', async (...row) => {
    const [mode, name, field, active, prefix] = row;
    analyze.mockResolvedValue('先小预算测试');
    render(true);
    await request(mode);
    expect(analyze).toHaveBeenCalledTimes(1);
    const sent = analyze.mock.calls[0][0];
    expect(sent).toMatchObject({ mode, productName: '保温杯', platform: { id: '京东' } });
    expect('batchRows' in sent).toBe(mode === 'multi');
    expect(saved()).toEqual([expect.objectContaining({ mode, productName: name, aiAnalysis: '先小预算测试' })]);
    const id = saved()[0].id;
    expect(context.saveToolRun).toHaveBeenCalledWith(expect.objectContaining({ id: `toolrun_${id}` }));
    expect(showSaved).toHaveBeenCalledWith(id);
    expect(latest().work).toMatchObject({ [field]: '先小预算测试', [active]: id });
    expect(latest().analysis.running).toBeNull();
    expect(events()).toEqual(expect.arrayContaining([`${prefix}.started`, `${prefix}.success`, 'roi.history.saved']));
  });

  it('reports a failure on every provider with the provider and model, and saves nothing', async () => {
    analyze.mockRejectedValue(new Error('模型不可用'));
    render(true);
    await request('single');
    expect(saved()).toEqual([]);
    const [mode, text] = setError.mock.calls[setError.mock.calls.length - 1];
    expect(mode).toBe('single');
    expect(text).toMatch(/Provider：.+\n模型：/u);
    expect(latest().analysis.running).toBeNull();
    expect(events()).toContain('roi.ai_analysis.failed');
  });

  it('does not call a provider without a ready key and says why', async () => {
    render(false);
    await request('multi');
    expect(analyze).not.toHaveBeenCalled();
    expect(setError).toHaveBeenCalledWith('multi', expect.stringMatching(/还没有可用 API Key/u));
    expect(events()).toEqual(['roi.multi_ai_analysis.key_missing']);
  });

  it('drops the answer of a cancelled request and frees the workbench', async () => {
    let answer: (text: string) => void = () => undefined;
    analyze.mockReturnValue(new Promise<string>((resolve) => (answer = resolve)));
    render(true);
    let pending: Promise<void> = Promise.resolve();
    act(() => {
      pending = latest().analysis.requestAnalysis('single');
    });
    expect(latest().analysis.running).toMatchObject({ mode: 'single', attempt: 1 });
    act(() => latest().analysis.cancelAnalysis());
    expect(latest().analysis.running).toBeNull();
    expect(show).toHaveBeenLastCalledWith('已取消 AI 分析');
    await act(async () => {
      answer('迟到的结论');
      await pending;
    });
    expect(saved()).toEqual([]);
    expect(latest().work.analysis).toBe('');
    expect(events()).toContain('roi.ai_analysis.cancelled');
    expect(events()).not.toContain('roi.ai_analysis.success');
  });
});
