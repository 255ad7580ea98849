// "对比": two history records side by side, inputs and results, each differing line marked.
import { compareHistoryRecords, sameInputs, type CompareLine, type CompareSection } from './historyCompare';
import type { RoiHistoryView } from './roiHistory';
import './roiSheets.css';
import { localTime as zhTime } from '../../core/localTime';

const SECTION_TITLES: Record<CompareSection, string> = {
  facts: '基本信息',
  inputs: '输入参数',
  skus: 'SKU 明细',
  results: '测算结果',
};

const localTime = (iso: string): string => {
  const time = Date.parse(iso);
  return Number.isFinite(time) ? zhTime(time) : '';
};

export function HistoryCompareTable({ a, b }: { a: RoiHistoryView; b: RoiHistoryView }) {
  const lines = compareHistoryRecords(a, b);
  const differing = lines.filter((line) => line.differs).length;
  const sections = (Object.keys(SECTION_TITLES) as CompareSection[])
    .map((section) => ({ section, lines: lines.filter((line) => line.section === section) }))
    .filter((group) => group.lines.length > 0);
  return (
    <div className="roi-compare" data-roi-compare="">
      <p className="muted roi-muted" data-roi-compare-summary="">
        {sameInputs(a, b) ? '两条记录的输入参数相同。' : `共有 ${differing} 项不同，已标为“不同”；“差异”列为 B − A。`}
      </p>
      <table>
        <thead>
          <tr>
            <th scope="col">项目</th>
            <th scope="col">{`A · ${localTime(a.updatedAt || a.createdAt)}`}</th>
            <th scope="col">{`B · ${localTime(b.updatedAt || b.createdAt)}`}</th>
            <th scope="col">差异</th>
          </tr>
        </thead>
        {sections.map((group) => (
          <tbody key={group.section} data-roi-compare-section={group.section}>
            <tr className="roi-compare-section">
              <th colSpan={4} scope="rowgroup">
                {SECTION_TITLES[group.section]}
              </th>
            </tr>
            {group.lines.map((line) => (
              <CompareRow key={`${group.section}:${line.key}`} line={line} />
            ))}
          </tbody>
        ))}
      </table>
    </div>
  );
}

function CompareRow({ line }: { line: CompareLine }) {
  return (
    <tr
      className={line.differs ? 'roi-compare-diff' : undefined}
      data-roi-compare-line={`${line.section}:${line.key}`}
      data-roi-compare-diff={line.differs ? '' : undefined}
    >
      <th scope="row">
        {line.label}
        {line.differs ? <span className="roi-compare-mark">不同</span> : null}
      </th>
      <td>{line.a}</td>
      <td>{line.b}</td>
      <td>{line.delta ?? (line.differs ? '≠' : '')}</td>
    </tr>
  );
}
