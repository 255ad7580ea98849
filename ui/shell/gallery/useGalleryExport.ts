// The gallery's export: every asset matching the filters, read from the database, written to a JSON index.
import { useState } from 'react';
import { createErrorLogEntry, shortenPath, type LogEntry } from '../../core/logEntries';
import type { GalleryCategory } from '../../runtime/gallery/galleryModel';
import type { AssetRecord, AssetSort } from '../../runtime/records';
import { exportJsonWithDialog, fileTimestamp } from '../jsonExport';
import { GALLERY_SCOPE as SCOPE, galleryEntry as entry } from './galleryLog';

export interface GalleryExportOptions {
  queryAllMatching: () => Promise<AssetRecord[]>;
  visible: AssetRecord[];
  filtered: AssetRecord[];
  matchCount: number | null;
  searchInput: string;
  category: GalleryCategory;
  toolId: string;
  days: number;
  createdAfter: string | undefined;
  sort: AssetSort;
  log: (entries: LogEntry[]) => void;
}

export function useGalleryExport(options: GalleryExportOptions) {
  const {
    queryAllMatching,
    visible,
    filtered,
    matchCount,
    searchInput,
    category,
    toolId,
    days,
    createdAfter,
    sort,
    log,
  } = options;
  const [exporting, setExporting] = useState(false);

  const exportMatching = async () => {
    setExporting(true);
    try {
      const exported = await queryAllMatching();
      const counts = {
        totalAssetCount: visible.length,
        filteredAssetCount: filtered.length,
        databaseMatchCount: matchCount,
        exportedAssetCount: exported.length,
      };
      const path = await exportJsonWithDialog(
        {
          exportedAt: new Date().toISOString(),
          exportScope: 'all_matching',
          filters: {
            query: searchInput.trim(),
            category,
            toolId,
            days: String(days),
            createdAfter: createdAfter ?? null,
            sort,
          },
          ...counts,
          assets: exported,
        },
        { defaultFilename: `merx-gallery-all-${fileTimestamp()}.json`, description: 'MERX gallery assets' },
      );
      if (path)
        log([
          entry('info', 'app', 'gallery.assets_exported', '已导出全部匹配画廊索引', {
            source: 'GalleryPage.exportMatchingAssets',
            metadata: { filePath: shortenPath(path), ...counts },
          }),
        ]);
      else
        log([
          entry('warning', 'app', 'gallery.assets_export_cancelled', '已取消导出画廊索引', {
            source: 'GalleryPage.exportMatchingAssets',
            recoverable: true,
          }),
        ]);
    } catch (error) {
      log([
        createErrorLogEntry({
          error,
          category: 'app',
          scope: SCOPE,
          event: 'gallery.assets_export_failed',
          message: '导出画廊索引失败',
          source: 'GalleryPage.exportMatchingAssets',
        }),
      ]);
    } finally {
      setExporting(false);
    }
  };

  return { exporting, exportMatching };
}
