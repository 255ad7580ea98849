// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ProviderTransportError } from '../errors';
import { joinProviderUrl, requestProvider, uploadProviderImage, uploadProviderImageFromPath } from './index';

function installHost(answer: (command: string, args: Record<string, unknown>) => unknown) {
  const invoke = vi.fn(async (command: string, args?: Record<string, unknown>) => answer(command, args ?? {}));
  window.merxHost = { invoke, listen: vi.fn(), emit: vi.fn(), emitTo: vi.fn() };
  return invoke;
}

const ok = () => ({
  status: 200,
  body: '{"data":[]}',
  headers: { 'x-request-id': 'req-1', 'content-type': 'application/json; charset=utf-8', empty: '' },
});
const provider = {
  id: 'evolink',
  name: 'EvoLink',
  apiKeyRef: 'provider:evolink',
  baseURL: 'https://api.example.com/v1/',
};

afterEach(() => {
  delete window.merxHost;
});

describe('joinProviderUrl', () => {
  it.each([
    ['https://a.example/v1', 'models', 'https://a.example/v1/models'],
    ['https://a.example/v1/', '/models', 'https://a.example/v1/models'],
    ['https://files.example/', '/api/v1/files/upload/stream', 'https://files.example/api/v1/files/upload/stream'],
    ['https://a.example/v1//', '//x', 'https://a.example/v1///x'],
  ])('%s + %s', (base, path, url) => {
    expect(joinProviderUrl(base, path)).toBe(url);
  });
});

describe('requestProvider', () => {
  it('sends the key reference, address and method, and a body only when given', async () => {
    const invoke = installHost(ok);
    const response = await requestProvider(provider, '/models');
    await requestProvider(provider, 'chat/completions', { method: 'POST', body: { model: 'm' } });
    expect(invoke.mock.calls).toEqual([
      ['provider_request', { keyRef: 'provider:evolink', url: 'https://api.example.com/v1/models', method: 'GET' }],
      [
        'provider_request',
        {
          keyRef: 'provider:evolink',
          url: 'https://api.example.com/v1/chat/completions',
          method: 'POST',
          body: { model: 'm' },
        },
      ],
    ]);
    expect(response.ok).toBe(true);
    expect(response.status).toBe(200);
    expect(response.headers).toEqual({ 'content-type': 'application/json; charset=utf-8', 'x-request-id': 'req-1' });
    await expect(response.json()).resolves.toEqual({ data: [] });
  });

  it('answers an error status as a response', async () => {
    installHost(() => ({ status: 404, body: '<html>no</html>', headers: {} }));
    const response = await requestProvider(provider, 'models');
    expect(response.ok).toBe(false);
    expect(response.header('Content-Type')).toBe('application/json');
    await expect(response.text()).resolves.toBe('<html>no</html>');
  });

  it('turns a failed command into a transport error naming the command', async () => {
    installHost(() => {
      // eslint-disable-next-line @typescript-eslint/only-throw-error -- the host fails with its error string
      throw 'provider_timeout: Timeout was reached (url: https://api.example.com/v1/models)';
    });
    const failure = await requestProvider(provider, 'models').catch((error: unknown) => error);
    expect(failure).toBeInstanceOf(ProviderTransportError);
    expect(failure).toMatchObject({
      providerTransportCommand: 'provider_request',
      providerErrorCode: 'provider_timeout',
    });
  });

  it('asks for the key outside the host', async () => {
    await expect(requestProvider(provider, 'models')).rejects.toThrow('请先保存 EvoLink 的 API Key。');
  });
});

describe('uploads', () => {
  const evolink = {
    ...provider,
    fileUploadBaseURL: 'https://files.example/',
    fileUploadPath: '/api/v1/files/upload/stream',
  };

  it('sends the bytes to the upload service with a default media type', async () => {
    const invoke = installHost(ok);
    const file = { name: 'shot.png', type: '', arrayBuffer: async () => new Uint8Array([1, 2, 255]).buffer };
    await uploadProviderImage(evolink, file);
    await uploadProviderImage(provider, { ...file, type: 'image/png' });
    expect(invoke.mock.calls).toEqual([
      [
        'provider_upload_image',
        {
          keyRef: 'provider:evolink',
          url: 'https://files.example/api/v1/files/upload/stream',
          fileName: 'shot.png',
          contentType: 'application/octet-stream',
          bytes: [1, 2, 255],
        },
      ],
      [
        'provider_upload_image',
        {
          keyRef: 'provider:evolink',
          url: 'https://api.example.com/v1/uploads/images',
          fileName: 'shot.png',
          contentType: 'image/png',
          bytes: [1, 2, 255],
        },
      ],
    ]);
  });

  it('leaves interface-only pictures and the no-host case alone', async () => {
    await expect(
      uploadProviderImageFromPath(provider, { filePath: '/tmp/a.png', fileName: 'a.png' }),
    ).resolves.toBeUndefined();
    const invoke = installHost(ok);
    await expect(
      uploadProviderImageFromPath(provider, { filePath: 'browser-session:1', fileName: 'a.png' }),
    ).resolves.toBeUndefined();
    await uploadProviderImageFromPath(provider, {
      filePath: '/tmp/a.png',
      fileName: 'a.png',
      contentType: 'image/png',
    });
    expect(invoke.mock.calls).toEqual([
      [
        'provider_upload_image_from_path',
        {
          keyRef: 'provider:evolink',
          url: 'https://api.example.com/v1/uploads/images',
          filePath: '/tmp/a.png',
          fileName: 'a.png',
          contentType: 'image/png',
        },
      ],
    ]);
  });
});
