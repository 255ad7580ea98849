// Looking up the marketplace profiles: by id, id checks and default ROI inputs. The table itself is in
// platformProfileTable.ts, the types in platformProfileTypes.ts; both are re-exported here.
import { platformProfiles } from './platformProfileTable';
import type { PlatformId, PlatformProfile, RoiValues } from './platformProfileTypes';

export { platformProfiles };
export type { PlatformId, PlatformProfile, PlatformRegion, RoiField, RoiValues } from './platformProfileTypes';

/** The profile of `id`; an unknown id falls back to the first entry, "amazon". */
export function getPlatformProfile(id: string | null | undefined): PlatformProfile {
  return platformProfiles.find((profile) => profile.id === id) ?? platformProfiles[0];
}

export function isPlatformId(id: unknown): id is PlatformId {
  return typeof id === 'string' && platformProfiles.some((profile) => profile.id === id);
}

/** Every ROI input of the platform at its default (0 for every field today). */
export function platformDefaults(platform: PlatformProfile): RoiValues {
  const values: RoiValues = {};
  for (const field of platform.roiFields) values[field.key] = field.defaultValue;
  return values;
}
