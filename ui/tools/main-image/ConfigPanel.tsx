// The set configuration of the image-set tool: count and size per kind, its state, a run per kind, and the
// reset, clear and whole-set run buttons.
import { OUTPUT_KIND_INFO, type OutputKind } from '../shared/outputKinds';
import { kindStatusText, sizeOptions, type GenerationSlot } from './mainImageModel';
import type { ConfigRow } from './planning';

export interface ConfigPanelProps {
  rows: readonly ConfigRow[];
  slots: readonly GenerationSlot[];
  imageRatios: readonly string[];
  running: boolean;
  runningKinds: ReadonlySet<OutputKind>;
  canRun: boolean;
  reason: string;
  setKindCount: (kind: OutputKind, value: number) => void;
  setKindSize: (kind: OutputKind, size: string) => void;
  run: (targetType: OutputKind | 'all') => Promise<void>;
  resetConfig: () => void;
  clearAll: () => void;
}

export function ConfigPanel(props: ConfigPanelProps) {
  const { rows, slots, imageRatios, running, runningKinds, canRun, reason } = props;
  const { setKindCount, setKindSize, run, resetConfig, clearAll } = props;
  return (
    <section className="panel">
      <h3>套图配置</h3>
      <table className="config-table">
        <thead>
          <tr>
            <th>类型</th>
            <th>数量</th>
            <th>尺寸</th>
            <th>状态</th>
            <th>操作</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => {
            const kindSlots = slots.filter((slot) => slot.outputType === row.outputType);
            return (
              <tr key={row.outputType}>
                <td>{OUTPUT_KIND_INFO[row.outputType].label}</td>
                <td>
                  <input
                    type="number"
                    min={0}
                    max={12}
                    value={row.count}
                    disabled={running}
                    onChange={(event) => setKindCount(row.outputType, Number(event.target.value))}
                  />
                </td>
                <td>
                  <select value={row.size} onChange={(event) => setKindSize(row.outputType, event.target.value)}>
                    {sizeOptions(imageRatios).map((size) => (
                      <option key={size}>{size}</option>
                    ))}
                  </select>
                </td>
                <td>{kindStatusText(kindSlots, row.count)}</td>
                <td>
                  <button type="button" disabled={!canRun || row.count === 0} onClick={() => void run(row.outputType)}>
                    {runningKinds.has(row.outputType) ? '生成中' : '单独生成'}
                  </button>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <div className="toolbar-actions">
        <button
          type="button"
          disabled={running}
          title="仅恢复套图参数和生成占位，保留产品信息、图片、Agent、平台和 Provider。"
          onClick={resetConfig}
        >
          重置配置
        </button>
        <button
          type="button"
          disabled={running}
          title="清空产品信息、图片、出图策略、配置、预览和本地草稿。"
          onClick={clearAll}
        >
          清空全部
        </button>
        <button
          type="button"
          className="primary"
          disabled={!canRun}
          title={reason}
          onClick={() => void run('all')}
          data-testid="run-all"
        >
          {running ? '生成中...' : '生成整套'}
        </button>
      </div>
    </section>
  );
}
