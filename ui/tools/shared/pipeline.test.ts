import { afterEach, describe, expect, it, vi } from 'vitest';
import { builtInProviders, type ProviderConfig } from '../../providers/catalog';
import { RelayResponse } from '../../core/bridge/providerRelay';
import { getPlatformProfile } from '../../core/platformProfiles';
import type { ImageHostPort } from './hostPort';
import { defaultAssetTitle, imageModelCapabilities, newSuiteRunId, sanitizeName } from './outputKinds';
import {
  buildGenerationBody,
  buildImagePrompt,
  createImageGenerationTask,
  isOwnedPath,
  isRemoteReferenceFresh,
  pollImageGenerationTask,
  prepareReferences,
  type GenerationRequest,
  type ReferenceImage,
} from './pipeline';
import { readTaskId, readTaskResult } from './taskResult';

const apimart = builtInProviders().find((provider) => provider.id === 'apimart') as ProviderConfig;

function request(overrides: Partial<GenerationRequest> = {}): GenerationRequest {
  return {
    model: 'gpt-image-2',
    productName: '沙琪玛',
    brandName: '',
    category: '',
    sellingPoints: '松软香甜',
    platform: getPlatformProfile('amazon'),
    language: '英语 / English / 全球',
    outputType: 'main',
    consistencyRules: ['保持颜色'],
    extraPrompt: '',
    size: '',
    resolution: '2k',
    count: 2,
    ...overrides,
  };
}

/** A port whose relayed calls are answered by a script; everything else fails loudly. */
function scriptedPort(
  answer: (path: string, method: string) => { status: number; body: string },
): ImageHostPort & { calls: string[] } {
  const calls: string[] = [];
  return {
    calls,
    request: (_provider, path, options) => {
      calls.push(`${options?.method ?? 'GET'} ${path}`);
      const { status, body } = answer(path, options?.method ?? 'GET');
      return Promise.resolve(new RelayResponse(status, { 'x-request-id': 'req-1' }, body));
    },
    uploadBytes: () =>
      Promise.resolve(
        new RelayResponse(200, {}, JSON.stringify({ data: { url: 'https://cdn.example/new.png', expires_in: 3600 } })),
      ),
    uploadFromPath: () =>
      Promise.resolve(new RelayResponse(200, {}, JSON.stringify({ data: { url: 'https://cdn.example/path.png' } }))),
    downloadRemoteAsset: () => Promise.reject(new Error('not used')),
    saveBinaryAsset: () => Promise.reject(new Error('not used')),
  };
}

describe('capabilities and names', () => {
  it.each([
    ['apimart', 'gpt-image-2', 'apimart:gpt-image-2', 10, 16],
    ['evolink', 'GPT-IMAGE-2', 'evolink:gpt-image-2', 10, 16],
    ['apimart-mirror', 'gemini-3.1-flash-image-preview', 'apimart-mirror:gemini-3.1-flash-image-preview', 4, 14],
    ['evolink', 'my-nanobanana-pro', 'evolink:gemini-3.1-flash-image-preview', 1, 14],
    ['openai', 'gpt-image-2', 'openai:openai-compatible-image', 1, 8],
  ])('%s / %s → %s', (providerId, model, id, maxN, maxReferences) => {
    const entry = imageModelCapabilities(providerId, model);
    expect([entry.id, entry.maxN, entry.maxReferenceImages]).toEqual([id, maxN, maxReferences]);
  });

  it.each([
    ['  a/b:c*d?e"f<g>h|i  j ', 'a-b-c-d-e-f-g-h-i-j'],
    ['--x--', 'x'],
    ['///', 'asset'],
  ])('sanitises %j', (name, safe) => {
    expect(sanitizeName(name)).toBe(safe);
  });

  it('titles and run ids', () => {
    expect(defaultAssetTitle('', 'detail', 2)).toBe('未命名商品-详情页场景图-03');
    expect(defaultAssetTitle('夏季 防晒衣', 'whiteBackground', 11)).toBe('夏季-防晒衣-白底图-12');
    expect(newSuiteRunId(new Date('2026-01-02T03:04:05.678Z'), () => 'u1')).toBe(
      'suite_2026-01-02T03-04-05-678Z_run_u1',
    );
  });
});

describe('request bodies', () => {
  it('standard body carries size, upper-case resolution and n; references only when present', () => {
    expect(buildGenerationBody('apimart', request(), [])).toEqual({
      model: 'gpt-image-2',
      prompt: buildImagePrompt(request()),
      size: 'auto',
      resolution: '2K',
      n: 2,
    });
    expect(buildGenerationBody('apimart', request({ size: '3:4' }), ['https://a/1.png']).image_urls).toEqual([
      'https://a/1.png',
    ]);
  });

  it.each([
    ['1:2', '2:3'],
    ['2:1', '3:2'],
    ['1:3', '1:4'],
    ['3:1', '4:1'],
    ['', 'auto'],
    ['9:16', '9:16'],
  ])('ratio-and-quality body maps %j to %j and has no n', (size, mapped) => {
    const body = buildGenerationBody('evolink', request({ model: 'nanobanana', size, resolution: '4k', count: 1 }), []);
    expect(body).toMatchObject({ size: mapped, quality: '4K' });
    expect(body).not.toHaveProperty('n');
  });

  it('the generic prompt lists the request line by line, leaving out empty optional lines', () => {
    const prompt = buildImagePrompt(request({ promptUnit: undefined }));
    expect(prompt.split('\n')[0]).toBe('任务：生成电商主图，商品主体清晰，占比明确，卖点层级适合移动端首屏浏览。');
    expect(prompt).toContain('核心卖点：松软香甜');
    expect(prompt).not.toContain('品牌：');
    expect(buildImagePrompt(request({ promptUnit: { id: 'u', prompt: '单元提示' } }))).toBe('单元提示');
    expect(buildImagePrompt(request({ promptJson: { a: 1 } }))).toBe('{"a":1}');
  });
});

describe('reference uploads', () => {
  const now = Date.parse('2026-03-01T00:00:00Z');
  const ref = (overrides: Partial<ReferenceImage>): ReferenceImage => ({
    id: 'ref_1',
    name: 'a.png',
    mime: 'image/png',
    size: 10,
    localPath: '/ws/references/a.png',
    previewUrl: '',
    ...overrides,
  });

  it.each([
    ['no address', {}, false],
    ['another provider', { remoteUrl: 'https://x', remoteProvider: 'evolink' }, false],
    ['no expiry known', { remoteUrl: 'https://x', remoteProvider: 'apimart' }, true],
    [
      'ten minutes left',
      { remoteUrl: 'https://x', remoteProvider: 'apimart', remoteExpiresAt: '2026-03-01T00:10:00Z' },
      true,
    ],
    [
      'exactly five minutes left',
      { remoteUrl: 'https://x', remoteProvider: 'apimart', remoteExpiresAt: '2026-03-01T00:05:00Z' },
      false,
    ],
    ['expired', { remoteUrl: 'https://x', remoteProvider: 'apimart', remoteExpiresAt: '2026-02-28T00:00:00Z' }, false],
    ['unreadable expiry', { remoteUrl: 'https://x', remoteProvider: 'apimart', remoteExpiresAt: 'soon' }, false],
  ])('%s → reused %s', (_name, overrides, fresh) => {
    expect(isRemoteReferenceFresh(ref(overrides), 'apimart', now)).toBe(fresh);
  });

  it.each([
    ['/ws/references/a.png', true],
    ['/data/merx/generated/b.png', true],
    ['/ws/../etc/passwd', false],
    ['/wsx/a.png', false],
    ['/etc/passwd', false],
    ['relative/a.png', false],
    ['browser-session:a.png', false],
    ['/ws/a\0.png', false],
  ])('path %j owned: %s', (path, owned) => {
    expect(isOwnedPath(path, ['/ws/', '/data/merx'])).toBe(owned);
  });

  it('re-uploads stale addresses, keeps fresh ones, and never uploads a path the app did not write', async () => {
    const port = scriptedPort(() => ({ status: 500, body: '' }));
    const uploadFromPath = vi.spyOn(port, 'uploadFromPath');
    const fresh = ref({ id: 'fresh', remoteUrl: 'https://old/fresh.png', remoteProvider: 'apimart' });
    const stale = ref({
      id: 'stale',
      remoteUrl: 'https://old/stale.png',
      remoteProvider: 'apimart',
      remoteExpiresAt: '2026-03-01T00:01:00Z',
    });
    const { references, reused } = await prepareReferences(port, apimart, [fresh, stale], {
      ownedRoots: ['/ws'],
      nowMs: now,
    });
    expect(reused).toBe(1);
    expect(references.map((item) => item.remoteUrl)).toEqual(['https://old/fresh.png', 'https://cdn.example/path.png']);
    expect(uploadFromPath).toHaveBeenCalledTimes(1);
    const foreign = ref({ localPath: '/home/user/.ssh/id_rsa' });
    await expect(prepareReferences(port, apimart, [foreign], { ownedRoots: ['/ws'], nowMs: now })).rejects.toThrow(
      '当前环境无法读取已恢复的本地图片，请重新选择图片文件。',
    );
    expect(uploadFromPath).toHaveBeenCalledTimes(1);
  });
});

describe('task answers', () => {
  it.each([
    [{ data: [{ status: 'submitted', task_id: 'task_a' }] }, 'task_a'],
    [{ data: { task: { id: 42 } } }, '42'],
    [{ result: { taskId: ' t-9 ' } }, 't-9'],
    [{ id: '', task_id: 'x' }, 'x'],
    [{ data: {} }, undefined],
  ])('task id of %j', (body, id) => {
    expect(readTaskId(body)).toBe(id);
  });

  it.each([
    [{ data: { status: 'Completed', images: ['https://a/1.png'] } }, 'succeeded', 100, ['https://a/1.png']],
    [{ data: { status: 'queued', progress: '42%' } }, 'running', 42, []],
    [{ status: 'running', progress: 100 }, 'running', 95, []],
    [{ data: { state: 'processing', percent: -5 } }, 'running', 0, []],
    [{ raw: 'not json' }, 'running', 10, []],
    [
      {
        data: {
          status: 'done',
          result: { images: [{ url: ['https://a/1.png', 'https://a/2.png'] }] },
          images: ['https://a/1.png', 'ftp://x'],
        },
      },
      'succeeded',
      100,
      ['https://a/1.png', 'https://a/2.png'],
    ],
  ])('reads %j', (body, phase, progress, urls) => {
    const result = readTaskResult('t', body, 7);
    expect([result.phase, result.progress, result.imageUrls]).toEqual([phase, progress, urls]);
  });

  it('reads the failure fields of a failed task', () => {
    const result = readTaskResult(
      't',
      {
        data: {
          status: 'FAILED',
          error: { message: '内容违规', code: 'policy', type: 'moderation' },
          request_id: 'r-1',
          actual_time: 12,
        },
      },
      5,
    );
    expect(result).toMatchObject({
      phase: 'failed',
      errorSummary: '内容违规',
      providerErrorCode: 'policy',
      providerErrorType: 'moderation',
      providerRequestId: 'r-1',
      durationMs: 12_000,
    });
    expect(readTaskResult('t', { status: 'expired' }, 5).errorSummary).toBe('图片生成任务失败。');
  });
});

describe('create and poll', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it('refuses too many pictures or references before calling the provider', async () => {
    const port = scriptedPort(() => ({ status: 200, body: '{}' }));
    await expect(createImageGenerationTask(port, apimart, request({ count: 11 }), [])).rejects.toThrow(
      'apimart:gpt-image-2 单次最多生成 10 张，请拆分任务。',
    );
    await expect(createImageGenerationTask(port, apimart, request(), Array(17).fill('https://a'))).rejects.toThrow(
      'apimart:gpt-image-2 单次最多支持 16 张参考图。',
    );
    expect(port.calls).toEqual([]);
  });

  it('fails a create answer without a task id, and a failed create with the provider error', async () => {
    await expect(
      createImageGenerationTask(
        scriptedPort(() => ({ status: 200, body: '{"data":{}}' })),
        apimart,
        request(),
        [],
      ),
    ).rejects.toThrow('生成任务创建成功但响应中没有 task_id。');
    const error = await createImageGenerationTask(
      scriptedPort(() => ({ status: 401, body: '{"error":{"message":"bad key"}}' })),
      apimart,
      request(),
      [],
    ).catch((caught: unknown) => caught);
    expect(error).toMatchObject({ statusCode: 401, providerRequestId: 'req-1' });
  });

  it('waits the interval between polls and returns once the task completes', async () => {
    vi.useFakeTimers();
    let polls = 0;
    const port = scriptedPort((path) => {
      expect(path).toBe('/tasks/task%2F1?language=zh');
      polls += 1;
      return {
        status: 200,
        body: JSON.stringify(
          polls < 3
            ? { data: { status: 'processing', progress: 30 * polls } }
            : { data: { status: 'completed', result: { images: [{ url: 'https://a/1.png' }] } } },
        ),
      };
    });
    const progress: number[] = [];
    const done = pollImageGenerationTask(port, apimart, 'task/1', {
      onProgress: (result) => progress.push(result.progress),
    });
    await vi.advanceTimersByTimeAsync(0);
    expect(polls).toBe(1);
    await vi.advanceTimersByTimeAsync(4_999);
    expect(polls).toBe(1);
    await vi.advanceTimersByTimeAsync(10_001);
    const result = await done;
    expect([polls, result.phase, result.imageUrls, progress]).toEqual([3, 'succeeded', ['https://a/1.png'], [30, 60]]);
  });

  it('gives up a never-finishing task after 361 attempts with the timeout text', async () => {
    vi.useFakeTimers();
    const port = scriptedPort(() => ({ status: 200, body: '{"data":{"status":"processing"}}' }));
    const done = pollImageGenerationTask(port, apimart, 't');
    await vi.advanceTimersByTimeAsync(1_800_000 + 60_000);
    const result = await done;
    expect(port.calls).toHaveLength(361);
    expect(result).toMatchObject({ phase: 'failed', status: 'timeout', progress: 95, imageUrls: [] });
    expect(result.errorSummary).toBe('图片生成任务轮询超时，已等待约 1800 秒，请稍后在 APIMart 后台核对任务状态。');
  });

  it('keeps polling through a malformed status answer, and fails on a 500 or a picture-less success', async () => {
    vi.useFakeTimers();
    const answers = ['{"data": [ not json', '{"data":{"status":"succeeded","output":"https://a/x.png"}}'];
    const recovering = pollImageGenerationTask(
      scriptedPort(() => ({ status: 200, body: answers.shift() ?? '' })),
      apimart,
      't',
    );
    await vi.advanceTimersByTimeAsync(5_000);
    expect((await recovering).imageUrls).toEqual(['https://a/x.png']);

    const sequence = [200, 500];
    const failing = pollImageGenerationTask(
      scriptedPort(() => ({ status: sequence.shift() ?? 500, body: '{"data":{"status":"processing"}}' })),
      apimart,
      't',
    );
    const caught = failing.catch((error: unknown) => error);
    await vi.advanceTimersByTimeAsync(5_000);
    expect(await caught).toMatchObject({ statusCode: 500 });

    const empty = pollImageGenerationTask(
      scriptedPort(() => ({ status: 200, body: '{"status":"success"}' })),
      apimart,
      't',
    );
    await expect(empty).rejects.toThrow('图片任务已完成，但响应中没有生成图片 URL。');
  });

  it('stops polling at once when cancelled, without another request', async () => {
    vi.useFakeTimers();
    const port = scriptedPort(() => ({ status: 200, body: '{"data":{"status":"processing"}}' }));
    const controller = new AbortController();
    const done = pollImageGenerationTask(port, apimart, 't', { signal: controller.signal }).catch(
      (error: unknown) => error,
    );
    await vi.advanceTimersByTimeAsync(1_000);
    controller.abort();
    await vi.advanceTimersByTimeAsync(0);
    expect(await done).toMatchObject({ name: 'TaskCancelledError', message: '图片任务已取消。' });
    expect(port.calls).toHaveLength(1);
  });

  it('returns a provider-reported failure instead of throwing', async () => {
    const result = await pollImageGenerationTask(
      scriptedPort(() => ({ status: 200, body: '{"data":{"status":"failed","fail_reason":"违规"}}' })),
      apimart,
      't',
    );
    expect([result.phase, result.errorSummary]).toEqual(['failed', '违规']);
  });
});
