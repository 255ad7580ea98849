// The gallery's file actions: opening an asset's file location, relocating one asset or every missing one by
// file name, and checking the visible assets for missing files.
import { useState, type Dispatch, type SetStateAction } from 'react';
import { findLocalFilesByNames, localFileExists, revealPath, selectLocalDir, selectLocalFile } from '../../core/bridge';
import { createErrorLogEntry, type LogEntry } from '../../core/logEntries';
import { relocatableFileName, relocatedAsset } from '../../runtime/gallery/galleryModel';
import { isRealPath, type AssetRecord } from '../../runtime/records';
import { saveRecord } from '../../runtime/recordsByKind';
import { GALLERY_SCOPE as SCOPE, galleryEntry as entry } from './galleryLog';

export interface GalleryFilesOptions {
  /** The held assets the gallery shows; the missing-file check and the batch relocation cover these. */
  visible: AssetRecord[];
  missing: ReadonlySet<string>;
  setMissing: Dispatch<SetStateAction<ReadonlySet<string>>>;
  /** Puts relocated assets into every list the page shows. */
  applyChanged: (changed: ReadonlyMap<string, AssetRecord>) => void;
  log: (entries: LogEntry[]) => void;
}

export function useGalleryFiles({ visible, missing, setMissing, applyChanged, log }: GalleryFilesOptions) {
  const [scanning, setScanning] = useState(false);
  const [relocating, setRelocating] = useState(false);

  const markMissing = (id: string, isMissing: boolean) =>
    setMissing((current) => {
      if (current.has(id) === isMissing) return current;
      const next = new Set(current);
      if (isMissing) next.add(id);
      else next.delete(id);
      return next;
    });

  const openFile = async (asset: AssetRecord) => {
    const metadata = { assetId: asset.id, title: asset.title, filePath: asset.filePath };
    if (!isRealPath(asset.filePath)) {
      markMissing(asset.id, true);
      log([
        entry('warning', 'storage', 'gallery.asset_path_missing', '画廊产物没有可打开的本地文件路径', {
          recoverable: true,
          metadata,
        }),
      ]);
      return;
    }
    let exists: boolean;
    try {
      exists = await localFileExists(asset.filePath);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'gallery.asset_file_check_failed',
          message: '检测画廊文件是否存在失败',
          source: 'GalleryPage.openAssetFile',
          metadata,
        }),
      ]);
      return;
    }
    if (!exists) {
      markMissing(asset.id, true);
      log([
        entry('warning', 'storage', 'gallery.asset_file_missing', '画廊文件不存在，需要重新定位', {
          recoverable: true,
          metadata,
        }),
      ]);
      return;
    }
    try {
      if (await revealPath(asset.filePath)) {
        log([entry('info', 'storage', 'gallery.asset_revealed', '已打开画廊文件位置', { metadata })]);
      } else {
        markMissing(asset.id, true);
        log([
          entry('warning', 'storage', 'gallery.asset_reveal_failed', '无法打开画廊文件位置', {
            recoverable: true,
            metadata,
          }),
        ]);
      }
    } catch (error) {
      markMissing(asset.id, true);
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'gallery.asset_reveal_failed',
          message: '打开画廊文件位置失败',
          source: 'GalleryPage.openAssetFile',
          metadata,
        }),
      ]);
    }
  };

  const relocate = async (asset: AssetRecord) => {
    let chosen: string | null | undefined;
    try {
      chosen = await selectLocalFile();
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'gallery.asset_relocate_failed',
          message: '画廊资产重新定位文件失败',
          source: 'GalleryPage.relocateAsset',
          metadata: { assetId: asset.id },
        }),
      ]);
      return;
    }
    if (!chosen) return;
    const next = relocatedAsset(asset, chosen, { relocatedAt: new Date().toISOString() });
    let saved = false;
    let failure: unknown = new Error('upsertRuntimeRecord(asset) returned false');
    try {
      saved = await saveRecord('asset', next);
    } catch (error) {
      failure = error;
    }
    if (!saved) {
      log([
        createErrorLogEntry({
          error: failure,
          category: 'storage',
          scope: SCOPE,
          event: 'gallery.asset_relocate_record_failed',
          message: '画廊资产重新定位记录写入失败',
          source: 'GalleryPage.relocateAsset',
          metadata: { assetId: asset.id },
        }),
      ]);
      return;
    }
    applyChanged(new Map([[asset.id, next]]));
    log([
      entry('info', 'storage', 'gallery.asset_relocated', '画廊资产已重新定位本地文件', {
        metadata: { assetId: asset.id, title: asset.title, previousFilePath: asset.filePath, filePath: chosen },
      }),
    ]);
  };

  const relocateBatch = async () => {
    const candidates = visible.filter((asset) => missing.has(asset.id) || !isRealPath(asset.filePath));
    const named = candidates.flatMap((asset) => {
      const name = relocatableFileName(asset.filePath);
      return name ? [{ asset, name: name.toLowerCase() }] : [];
    });
    if (named.length === 0) {
      log([
        entry('warning', 'storage', 'gallery.assets_batch_relocate_skipped', '没有可按文件名批量重新定位的缺失资产', {
          recoverable: true,
          metadata: { missingCount: candidates.length, relocatableCount: 0 },
        }),
      ]);
      return;
    }
    setRelocating(true);
    try {
      let folder: string | null | undefined;
      try {
        folder = await selectLocalDir();
      } catch (error) {
        log([
          createErrorLogEntry({
            error,
            category: 'storage',
            scope: SCOPE,
            event: 'gallery.assets_batch_relocate_failed',
            message: '选择批量重新定位搜索目录失败',
            source: 'GalleryPage.relocateMissingAssets',
          }),
        ]);
        return;
      }
      if (!folder) return;
      const found = await findLocalFilesByNames(folder, [...new Set(named.map((item) => item.name))], 8);
      const relocatedAt = new Date().toISOString();
      const changed = new Map<string, AssetRecord>();
      const failedIds: string[] = [];
      for (const { asset, name } of named) {
        const path = found[name];
        if (typeof path !== 'string' || path === '') continue;
        const next = relocatedAsset(asset, path, { batchRelocatedAt: relocatedAt, batchRelocateRootDir: folder });
        if (await saveRecord('asset', next)) changed.set(asset.id, next);
        else failedIds.push(asset.id);
      }
      applyChanged(changed);
      const entries: LogEntry[] = [];
      if (failedIds.length > 0) {
        entries.push(
          entry('error', 'storage', 'gallery.assets_batch_relocate_record_failed', '部分画廊批量重新定位记录写入失败', {
            recoverable: true,
            metadata: { rootDir: folder, failedIds, failedCount: failedIds.length },
          }),
        );
      }
      const relocated = changed.size;
      const clean = relocated > 0 && failedIds.length === 0;
      entries.push(
        entry(
          clean ? 'info' : 'warning',
          'storage',
          'gallery.assets_batch_relocated',
          relocated > 0 ? '画廊缺失文件已批量重新定位' : '未在所选目录中匹配到缺失文件',
          {
            recoverable: relocated < named.length || failedIds.length > 0,
            metadata: {
              rootDir: folder,
              missingCount: candidates.length,
              relocatableCount: named.length,
              relocatedCount: relocated,
              recordFailedCount: failedIds.length,
              unmatchedCount: named.length - relocated - failedIds.length,
              relocatedIds: [...changed.keys()],
            },
          },
        ),
      );
      log(entries);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'gallery.assets_batch_relocate_failed',
          message: '画廊缺失文件批量重新定位失败',
          source: 'GalleryPage.relocateMissingAssets',
        }),
      ]);
    } finally {
      setRelocating(false);
    }
  };

  const scanMissing = async () => {
    setScanning(true);
    try {
      const found = new Set<string>();
      for (const asset of visible) {
        if (!isRealPath(asset.filePath) || !(await localFileExists(asset.filePath))) found.add(asset.id);
      }
      setMissing(found);
      const metadata = { checkedCount: visible.length, missingCount: found.size };
      log([
        found.size > 0
          ? entry('warning', 'storage', 'gallery.file_integrity_scanned', '画廊文件完整性检测发现缺失文件', {
              recoverable: true,
              metadata,
            })
          : entry('info', 'storage', 'gallery.file_integrity_scanned', '画廊文件完整性检测通过', { metadata }),
      ]);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'storage',
          scope: SCOPE,
          event: 'gallery.file_integrity_scan_failed',
          message: '画廊文件完整性检测失败',
          source: 'GalleryPage.scanMissingFiles',
        }),
      ]);
    } finally {
      setScanning(false);
    }
  };

  return { scanning, relocating, openFile, relocate, relocateBatch, scanMissing };
}
