// A host for view tests: every operation the test did not hand in fails loudly, so a test never reaches the
// bridge by accident.
import type { ImageHostPort } from '../hostPort';
import type { ToolHost } from '../toolHost';

const missing = (name: string) => () => Promise.reject(new Error(`host operation not provided by the test: ${name}`));

export function testToolHost(
  images: Partial<ImageHostPort> = {},
  rest: Partial<Omit<ToolHost, 'images'>> = {},
): ToolHost {
  return {
    images: {
      request: missing('request'),
      uploadBytes: missing('uploadBytes'),
      uploadFromPath: missing('uploadFromPath'),
      downloadRemoteAsset: missing('downloadRemoteAsset'),
      saveBinaryAsset: missing('saveBinaryAsset'),
      ...images,
    },
    saveDataUrl: missing('saveDataUrl'),
    revealPath: missing('revealPath'),
    canReveal: () => false,
    ...rest,
  };
}
