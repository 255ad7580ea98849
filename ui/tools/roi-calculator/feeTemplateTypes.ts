// The shapes of a marketplace fee template and its items, and the compact rows the fee template table is
// written in.
import type { PlatformId } from '../../core/platformProfiles';

export type FeeItemType = 'percent' | 'fixed' | 'amount';
export type FeeItemBase = 'buyerPaidTotal' | 'settlementAmount' | 'grossSettlementPrice' | 'custom';

export interface FeeItem {
  /** The ROI input key the item describes. */
  id: string;
  label: string;
  type: FeeItemType;
  base: FeeItemBase;
  defaultValue: number;
  userEditable: boolean;
  required: boolean;
  lastVerifiedAt: string;
  note: string;
  /** Only the Amazon items carry the template's source link. */
  source?: string;
}

export interface RoiFeeTemplate {
  id: string;
  platformId: PlatformId;
  name: string;
  status: 'researched';
  sourceLabel: string;
  sourceUrl: string;
  lastVerifiedAt: string;
  warning: string;
  feeItems: FeeItem[];
}

export type ItemRow = [
  id: string,
  label: string,
  type: FeeItemType,
  base: FeeItemBase,
  note: string,
  required?: boolean,
];

export interface TemplateDefinition {
  id: string;
  name: string;
  sourceLabel: string;
  sourceUrl: string;
  lastVerifiedAt: string;
  /** Date carried by the items, when it differs from the template's. */
  itemsVerifiedAt?: string;
  warning: string;
  items: ItemRow[];
  /** Chinese marketplaces append the common items they do not already describe. */
  withCommonItems?: boolean;
  itemsCarrySource?: boolean;
}
