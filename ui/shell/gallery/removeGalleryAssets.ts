// Removing gallery assets: each record deleted from the database and, when asked, its local file, with the
// entries the removal logs.
import { deleteLocalFile, deleteRuntimeRecord } from '../../core/bridge';
import { createErrorLogEntry, type LogEntry } from '../../core/logEntries';
import { isRealPath, type AssetRecord } from '../../runtime/records';
import { GALLERY_SCOPE as SCOPE, galleryEntry as entry } from './galleryLog';

export interface RemovalOutcome {
  /** Every asset the removal went through: gone from the lists even when its record could not be deleted. */
  removed: Set<string>;
  /** The failures and the summary, in the order they happened. */
  entries: LogEntry[];
}

export async function removeGalleryAssets(
  targets: AssetRecord[],
  batch: boolean,
  deleteFiles: boolean,
): Promise<RemovalOutcome> {
  const source = batch ? 'GalleryPage.confirmBatchRemoveAssets' : 'GalleryPage.confirmRemoveAsset';
  const failures: LogEntry[] = [];
  const removed = new Set<string>();
  let recordsDeleted = 0;
  let recordFailures = 0;
  let filesRequested = 0;
  let filesDeleted = 0;
  let fileFailures = 0;
  for (const asset of targets) {
    const metadata = { assetId: asset.id, title: asset.title, filePath: asset.filePath };
    let recordDeleted: boolean;
    try {
      recordDeleted = await deleteRuntimeRecord('asset', asset.id);
    } catch {
      recordDeleted = false;
    }
    if (recordDeleted) recordsDeleted += 1;
    else {
      recordFailures += 1;
      failures.push(
        entry('error', 'storage', 'gallery.asset_record_delete_failed', '画廊记录删除失败', {
          source,
          recoverable: true,
          metadata,
        }),
      );
    }
    const wantsFile = deleteFiles && isRealPath(asset.filePath);
    let fileDeleted = false;
    if (wantsFile) {
      filesRequested += 1;
      try {
        fileDeleted = await deleteLocalFile(asset.filePath as string);
      } catch (error) {
        failures.push(
          createErrorLogEntry({
            error,
            category: 'storage',
            scope: SCOPE,
            event: 'gallery.asset_file_delete_failed',
            message: '画廊本地文件删除失败',
            source,
            metadata,
          }),
        );
      }
      if (fileDeleted) filesDeleted += 1;
      else fileFailures += 1;
    }
    removed.add(asset.id);
    if (!batch) {
      const fileFailed = wantsFile && !fileDeleted;
      failures.push(
        entry(
          fileFailed || !recordDeleted ? 'warning' : 'info',
          'storage',
          fileFailed
            ? 'gallery.asset_file_delete_failed'
            : wantsFile
              ? 'gallery.asset_removed_with_file'
              : 'gallery.asset_removed',
          fileFailed
            ? '画廊记录已移除，但本地文件删除失败'
            : wantsFile
              ? '画廊记录和本地文件已删除'
              : '已从画廊移除记录',
          {
            source,
            recoverable: fileFailed || !recordDeleted,
            metadata: { ...metadata, recordDeleted, fileDeleteRequested: wantsFile, fileDeleted },
          },
        ),
      );
    }
  }
  if (batch) {
    const failed = recordFailures > 0 || fileFailures > 0;
    failures.push(
      entry(
        failed ? 'warning' : 'info',
        'storage',
        deleteFiles ? 'gallery.assets_batch_removed_with_files' : 'gallery.assets_batch_removed',
        failed ? '批量移除完成，但部分记录或本地文件删除失败' : '批量移除画廊资产完成',
        {
          source,
          recoverable: failed,
          metadata: {
            assetCount: targets.length,
            recordsDeleted,
            recordFailures,
            filesRequested,
            filesDeleted,
            fileFailures,
          },
        },
      ),
    );
  }
  return { removed, entries: failures };
}
