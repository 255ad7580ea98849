// The shapes of a marketplace profile: its id, region, ROI input fields and image conventions.

export type PlatformId =
  | 'amazon'
  | '淘宝-天猫'
  | '京东'
  | '拼多多'
  | '抖音电商'
  | '快手电商'
  | '小红书'
  | 'rakuten'
  | 'ozon'
  | 'wildberries'
  | 'shopify'
  | 'tiktok-shop'
  | 'shopee'
  | 'lazada'
  | 'ebay';

export type PlatformRegion = 'CN' | 'Global';

/** Input values of the ROI calculator: field key → number (percent fields in percent units). */
export type RoiValues = Record<string, number>;

export interface RoiField {
  key: string;
  label: string;
  defaultValue: number;
  /** "%" for a percentage field, the platform's currency sign for an amount field. */
  suffix: string;
}

export interface PlatformProfile {
  id: PlatformId;
  name: string;
  region: PlatformRegion;
  roiFields: RoiField[];
  /** The short list of inputs each SKU row of the multi-SKU editor shows, in order. */
  multiSkuFieldKeys: string[];
  imageRatios: string[];
  mainImageGuidelines: string[];
  promptSnippets: string[];
  riskTerms: string[];
}
