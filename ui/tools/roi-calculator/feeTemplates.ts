// The fee template of a marketplace, built from the rows of feeTemplateTable.ts; the template types are
// re-exported from feeTemplateTypes.ts.
import { getPlatformProfile, type PlatformId, type PlatformProfile } from '../../core/platformProfiles';
import { COMMON_CHINA_ITEMS, templateDefinitions } from './feeTemplateTable';
import type { FeeItem, RoiFeeTemplate, TemplateDefinition } from './feeTemplateTypes';

export type { FeeItem, FeeItemBase, FeeItemType, RoiFeeTemplate } from './feeTemplateTypes';

function buildTemplate(platformId: PlatformId, definition: TemplateDefinition): RoiFeeTemplate {
  const own = definition.items;
  const rows = definition.withCommonItems
    ? [...own, ...COMMON_CHINA_ITEMS.filter(([id]) => !own.some(([ownId]) => ownId === id))]
    : own;
  const itemsVerifiedAt = definition.itemsVerifiedAt ?? definition.lastVerifiedAt;
  return {
    id: definition.id,
    platformId,
    name: definition.name,
    status: 'researched',
    sourceLabel: definition.sourceLabel,
    sourceUrl: definition.sourceUrl,
    lastVerifiedAt: definition.lastVerifiedAt,
    warning: definition.warning,
    feeItems: rows.map(([id, label, type, base, note, required]) => {
      const feeItem: FeeItem = {
        id,
        label,
        type,
        base,
        defaultValue: 0,
        userEditable: true,
        required: required === true,
        lastVerifiedAt: itemsVerifiedAt,
        note,
      };
      if (definition.itemsCarrySource) feeItem.source = definition.sourceUrl;
      return feeItem;
    }),
  };
}

/** The fee template of the platform; an unknown platform gets the template of its fallback profile. */
export function feeTemplateFor(platform: Pick<PlatformProfile, 'id'>): RoiFeeTemplate {
  const id = getPlatformProfile(platform.id).id;
  return buildTemplate(id, templateDefinitions[id]);
}
