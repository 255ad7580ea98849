// The shared batch runner over loopback against the fake provider.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startFakeProvider, type FakeProvider } from '../../../e2e/fakeProvider.mjs';
import { builtInProviders, type ProviderConfig } from '../../providers/catalog';
import { getPlatformProfile } from '../../core/platformProfiles';
import {
  BATCH_MISSING_PICTURE,
  batchSize,
  cutBatches,
  runImageBatches,
  type BatchSlot,
  type SlotFailure,
} from './batchRunner';
import { createLoopbackPort } from './testing/loopbackPort';

let fake: FakeProvider;
beforeAll(async () => {
  fake = await startFakeProvider();
  fake.addProvider('sk-batch', { pollsUntilDone: 1 });
  fake.addProvider('sk-short', { pollsUntilDone: 1, imagesPerTask: 3 });
});
afterAll(async () => {
  await fake.close();
});

describe('batch sizes', () => {
  it.each([
    ['apimart', 'gpt-image-2', undefined, 7, [7]],
    ['openai', 'gpt-image-2', undefined, 7, [1, 1, 1, 1, 1, 1, 1]],
    ['apimart', 'gpt-image-2', 3, 7, [3, 3, 1]],
    ['evolink', 'gemini-3.1-flash-image-preview', 4, 2, [1, 1]],
    ['apimart', 'gemini-3.1-flash-image-preview', 9, 6, [4, 2]],
  ])('%s %s with max %s cuts %s pictures into %j', (provider, model, max, count, sizes) => {
    const slots = Array.from({ length: count }, (_, i) => i);
    expect(cutBatches(slots, batchSize(provider, model, max)).map((batch) => batch.length)).toEqual(sizes);
  });
});

describe('runImageBatches', () => {
  const provider = (): ProviderConfig => ({
    ...(builtInProviders().find((item) => item.id === 'apimart') as ProviderConfig),
    baseURL: fake.baseURL,
  });
  const slots = (n: number): BatchSlot[] =>
    Array.from({ length: n }, (_, i) => ({ id: `s${i}`, outputType: 'main', size: '1:1' }));
  const run = (key: string, n: number, failures: SlotFailure[]) =>
    runImageBatches({
      port: createLoopbackPort({ keys: { 'provider:apimart': key } }),
      provider: provider(),
      model: 'gpt-image-2',
      slots: slots(n),
      imageUrls: [],
      buildRequest: (_batch, _index, _count, count) => ({
        model: 'gpt-image-2',
        productName: '杯子',
        brandName: '',
        category: '',
        sellingPoints: '',
        platform: getPlatformProfile('淘宝-天猫'),
        language: 'zh',
        outputType: 'main',
        consistencyRules: [],
        extraPrompt: '',
        size: '1:1',
        resolution: '1k',
        count,
      }),
      taskId: 'task_1',
      toolId: 't',
      toolName: 'T',
      platformId: 'p',
      productName: '杯子',
      polling: { intervalMs: 5, maxDurationMs: 2_000 },
      onSlotFailed: (failure) => failures.push(failure),
    });

  it('saves every returned picture as an asset of the caller', async () => {
    const outcome = await run('sk-batch', 2, []);
    expect(outcome.results.map((result) => result.status)).toEqual(['succeeded', 'succeeded']);
    expect(outcome.results[0].asset).toMatchObject({
      toolId: 't',
      title: '杯子-商品主图-01',
      generationParams: { batchIndex: 0, imageIndex: 0 },
    });
    expect(outcome.assetIds).toHaveLength(2);
  });

  it('fails only the pictures the task did not return', async () => {
    const failures: SlotFailure[] = [];
    const outcome = await run('sk-short', 4, failures);
    expect(outcome.results.map((result) => result.status)).toEqual(['succeeded', 'succeeded', 'succeeded', 'failed']);
    expect(failures).toMatchObject([
      { reason: 'provider_missing_image', errorSummary: BATCH_MISSING_PICTURE, position: 3 },
    ]);
  });
});
