// The diagnostics card's tiles and the log-index notice, from the host's diagnostics.
import type { LogFtsDiagnosticsInfo, RuntimeDiagnostics } from '../../core/bridge';

export interface DiagnosticsTile {
  key: string;
  label: string;
  value: string;
  flagged: boolean;
}

const WAITING = '等待诊断';

function logFtsText(fts: LogFtsDiagnosticsInfo | undefined): string {
  if (!fts) return '未启用';
  if (fts.available && fts.ready) return `${fts.tokenizer} · ${fts.indexedRows}/${fts.logRows}`;
  if (fts.available) return `需重建 · ${fts.indexedRows}/${fts.logRows}`;
  if (fts.fallbackReason) return '回退字段搜索';
  return '未启用';
}

function keyringText(d: RuntimeDiagnostics): string {
  if (d.keyringReady) return '写入/读取可用';
  const failed = [
    [d.keyringInitialized, '初始化'],
    [d.keyringWritable, '写入'],
    [d.keyringReadable, '读取'],
    [d.keyringDeletable, '删除'],
  ]
    .filter(([ok]) => ok !== true)
    .map(([, label]) => label as string);
  return failed.length > 0 ? `${failed.join('/')}异常` : '异常';
}

function webViewText(d: RuntimeDiagnostics): string {
  if (d.os !== 'windows') return '不适用';
  const runtime = d.webView2Runtime;
  if (runtime?.version) return runtime.version;
  return runtime?.installed ? '已安装' : '未检测到';
}

export function diagnosticsTiles(d: RuntimeDiagnostics | undefined): DiagnosticsTile[] {
  const tile = (
    key: string,
    label: string,
    value: (diag: RuntimeDiagnostics) => string,
    flagged: (diag: RuntimeDiagnostics) => boolean = () => false,
  ): DiagnosticsTile =>
    d ? { key, label, value: value(d), flagged: flagged(d) } : { key, label, value: WAITING, flagged: false };
  const failedDirs = (diag: RuntimeDiagnostics) =>
    Object.values(diag.directoriesWritable ?? {}).filter((ok) => ok !== true).length;
  return [
    tile('system', '系统', (diag) => `${diag.os} · ${diag.arch}`),
    tile('version', '应用版本', (diag) => diag.appVersion),
    tile('webview', 'WebView2', webViewText),
    tile('window', '窗口尺寸', (diag) => diag.mainWindowInnerSize ?? '未知'),
    tile(
      'scale',
      '缩放倍率',
      (diag) => (diag.windowScaleFactor === null ? '未知' : `${diag.windowScaleFactor}x`),
      (diag) => (diag.windowScaleFactor ?? 0) > 1.25,
    ),
    tile(
      'sqlite',
      'SQLite',
      (diag) => (diag.sqliteReady ? '可用' : '异常'),
      (diag) => !diag.sqliteReady,
    ),
    tile(
      'logFts',
      '日志全文索引',
      (diag) => logFtsText(diag.logFts),
      (diag) => !(diag.logFts?.available && diag.logFts.ready),
    ),
    tile('keyring', '系统凭据', keyringText, (diag) => !diag.keyringReady),
    tile(
      'dirs',
      '目录可写',
      (diag) => (failedDirs(diag) === 0 ? '全部可写' : `${failedDirs(diag)} 个目录异常`),
      (diag) => failedDirs(diag) > 0,
    ),
    tile('paths', '路径特征', (diag) => {
      const parts = [diag.pathContainsUnicode ? '中文/非 ASCII' : '', diag.pathContainsSpaces ? '含空格' : ''].filter(
        Boolean,
      );
      return parts.length > 0 ? parts.join(' / ') : '普通路径';
    }),
  ];
}

export function rebuildNotice(fts: LogFtsDiagnosticsInfo): string {
  const head = fts.ready ? '日志全文索引已重建：' : '日志全文索引已重建，但仍未完整：';
  return `${head}${fts.available ? '可用' : '不可用'}，${fts.ready ? '已就绪' : '未就绪'}，索引 ${fts.indexedRows}/${fts.logRows} 条。`;
}
