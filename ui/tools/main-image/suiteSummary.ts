// The end of an image-set run in numbers and words: what the provider made, what was saved, what failed.
import type { SlotResult } from './suiteTypes';

export interface SuiteSummary {
  taskStatus: 'succeeded' | 'failed';
  remote: number;
  local: number;
  failed: number;
  pending: number;
  errorSummary: string;
  notice: string;
}

/**
 * The run's outcome in words. A run that saved nothing says so plainly and counts as failed: the gallery
 * is only mentioned as written when at least one picture is in it.
 */
export function summarizeSuite(results: readonly SlotResult[], requested: number): SuiteSummary {
  const remote = results.filter((result) => result.remoteUrl !== undefined).length;
  const local = results.filter((result) => result.status === 'succeeded').length;
  const failed = results.filter((result) => result.status === 'failed').length;
  const pending = results.filter((result) => result.status === 'remote_ready').length;
  const parts: string[] = [];
  if (failed > 0) parts.push(`有 ${failed} 张图片生成失败。`);
  if (pending > 0) parts.push(`有 ${pending} 张已生成但本地入库失败，可稍后重新同步。`);
  let notice: string;
  if (pending > 0) notice = `第三方已生成 ${remote}/${requested} 张，本地入库 ${local} 张，${pending} 张待重新同步。`;
  else if (local > 0) notice = `本次完成 ${local}/${requested} 张，成功图片已写入画廊。`;
  else notice = `本次完成 0/${requested} 张，没有图片写入画廊。`;
  return {
    taskStatus: local > 0 ? 'succeeded' : 'failed',
    remote,
    local,
    failed,
    pending,
    errorSummary: parts.join(' '),
    notice,
  };
}
