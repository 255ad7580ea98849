// How a set's slots become provider tasks: alike pictures share a task, tasks are cut to the model's batch
// size, and up to six run at once; the task's progress follows the finished pictures.
import { SUITE_MAX_CONCURRENCY, type SuiteChunk, type SuiteSlot, type SuiteUnit } from './suiteTypes';

/** Groups slots by kind, size and prompt text and cuts each group into provider-sized chunks. */
export function planSuiteChunks(
  slots: readonly SuiteSlot[],
  units: readonly SuiteUnit[],
  picturesPerTask: number,
): SuiteChunk[] {
  const unitOf = new Map(units.map((unit) => [unit.slotId, unit]));
  const groups = new Map<string, { slots: SuiteSlot[]; units: SuiteUnit[] }>();
  for (const slot of slots) {
    const unit = unitOf.get(slot.id);
    if (!unit) continue;
    const key = `${slot.outputType}::${slot.size}::${unit.prompt}`;
    const group = groups.get(key) ?? { slots: [], units: [] };
    group.slots.push(slot);
    group.units.push(unit);
    groups.set(key, group);
  }
  const size = Math.max(1, Math.floor(picturesPerTask));
  const chunks: SuiteChunk[] = [];
  for (const [key, group] of groups) {
    for (let start = 0, n = 0; start < group.slots.length; start += size, n += 1) {
      chunks.push({
        id: n === 0 ? key : `${key}::batch-${n + 1}`,
        slots: group.slots.slice(start, start + size),
        units: group.units.slice(start, start + size),
      });
    }
  }
  return chunks;
}

export function suiteConcurrency(chunkCount: number): number {
  return Math.max(1, Math.min(chunkCount, SUITE_MAX_CONCURRENCY));
}

/** Task progress once `finished` of `total` pictures are done. */
export function suiteTaskProgress(finished: number, total: number): number {
  return Math.min(96, 24 + Math.round((finished / Math.max(1, total)) * 70));
}
