// The result slots of the marketing-image tool: one per requested picture, empty until a run fills them.

export type SlotState = 'empty' | 'running' | 'ready' | 'failed';

export interface ResultSlot {
  id: string;
  title: string;
  state: SlotState;
  sourceUrl?: string;
  remoteUrl?: string;
  assetId?: string;
  providerTaskId?: string;
  errorSummary?: string;
}

export const emptySlot = (position: number, uuid: () => string = () => crypto.randomUUID()): ResultSlot => ({
  id: `marketing_slot_${uuid()}`,
  title: `结果 ${position}`,
  state: 'empty',
});

/** Exactly `count` slots: extra ones dropped, missing ones added empty, 结果 titles renumbered. */
export function fitSlots(slots: readonly ResultSlot[], count: number, uuid?: () => string): ResultSlot[] {
  const kept = slots
    .slice(0, count)
    .map((slot, index) => (slot.title.startsWith('结果') ? { ...slot, title: `结果 ${index + 1}` } : slot));
  while (kept.length < count) kept.push(emptySlot(kept.length + 1, uuid));
  return kept;
}

export const twoDigits = (n: number): string => String(n).padStart(2, '0');
