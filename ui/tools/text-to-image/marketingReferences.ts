// When a reference picture can reach an image provider: a remote address still fresh there, the file the
// user picked, or a real file on disk (not a browser-session placeholder).
import type { ReferenceImage } from '../shared/pipeline';
import { REMOTE_REFERENCE_MIN_REMAINING_MS } from '../shared/pipeline';

export function isRemoteReusable(
  reference: Pick<ReferenceImage, 'remoteUrl' | 'remoteExpiresAt'>,
  nowMs: number,
): boolean {
  if (!reference.remoteUrl) return false;
  if (!reference.remoteExpiresAt) return true;
  const expires = Date.parse(reference.remoteExpiresAt);
  return Number.isFinite(expires) && expires - nowMs > REMOTE_REFERENCE_MIN_REMAINING_MS;
}

export function isReusableFor(reference: ReferenceImage, providerId: string, nowMs: number): boolean {
  return reference.remoteProvider === providerId && isRemoteReusable(reference, nowMs);
}

export function hasRealLocalPath(reference: ReferenceImage): boolean {
  return reference.localPath !== '' && !reference.localPath.startsWith('browser-session:');
}

/** Whether the reference can reach the provider: a fresh address there, the picked file, or a real file. */
export function canUpload(reference: ReferenceImage, providerId: string, nowMs: number): boolean {
  return isReusableFor(reference, providerId, nowMs) || reference.file !== undefined || hasRealLocalPath(reference);
}
