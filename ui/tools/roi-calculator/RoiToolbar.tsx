// The workbench toolbar: marketplace, export layout and format, the export, reset and copy actions, and the notice.
import { platformProfiles } from '../../core/platformProfiles';
import { EXPORT_FORMATS, EXPORT_LAYOUTS } from './roiExport';

export interface ToolbarProps {
  platformId: string;
  layoutId: string;
  formatId: string;
  exportDisabled: boolean;
  exportTitle: (ready: string) => string;
  notice: string;
  onPlatform: (platformId: string) => void;
  onLayout: (layoutId: string) => void;
  onFormat: (formatId: string) => void;
  onCard: () => void;
  onReport: () => void;
  onReset: () => void;
  onCopy: () => void;
}

export function RoiToolbar(props: ToolbarProps) {
  const { exportDisabled, exportTitle } = props;
  return (
    <div className="roi-toolbar">
      <label>
        <span>平台</span>
        <select
          value={props.platformId}
          title="选择 ROI 计算平台口径"
          data-roi-platform-select=""
          onChange={(event) => props.onPlatform(event.target.value)}
        >
          {platformProfiles.map((profile) => (
            <option key={profile.id} value={profile.id}>
              {profile.name}
            </option>
          ))}
        </select>
      </label>
      <label>
        <span>排版</span>
        <select value={props.layoutId} title="选择导出排版" onChange={(event) => props.onLayout(event.target.value)}>
          {EXPORT_LAYOUTS.map((item) => (
            <option key={item.id} value={item.id}>
              {item.label}
            </option>
          ))}
        </select>
      </label>
      <label>
        <span>格式</span>
        <select
          value={props.formatId}
          title="选择诊断卡片导出格式"
          data-roi-format-select=""
          onChange={(event) => props.onFormat(event.target.value)}
        >
          {EXPORT_FORMATS.map((item) => (
            <option key={item.id} value={item.id}>
              {item.label}
            </option>
          ))}
        </select>
      </label>
      <div className="roi-actions">
        <button
          type="button"
          className="primary"
          disabled={exportDisabled}
          title={exportTitle('导出诊断卡片')}
          data-roi-action="card"
          onClick={props.onCard}
        >
          诊断卡片
        </button>
        <button
          type="button"
          disabled={exportDisabled}
          title={exportTitle('导出完整 HTML 报告')}
          data-roi-action="report"
          onClick={props.onReport}
        >
          完整报告
        </button>
        <button type="button" className="ghost" data-roi-action="reset" onClick={props.onReset}>
          重置
        </button>
        <button
          type="button"
          className="ghost"
          disabled={exportDisabled}
          title={exportTitle('复制测算摘要')}
          data-roi-action="copy"
          onClick={props.onCopy}
        >
          复制摘要
        </button>
      </div>
      <span className="roi-notice" role="status" data-roi-notice="">
        {props.notice}
      </span>
    </div>
  );
}
