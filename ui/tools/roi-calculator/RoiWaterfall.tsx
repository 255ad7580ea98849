// The what-if panel's charts, fetched on first display: the charting library is a sizeable download that the
// window's start must not carry. Until the code is in, a light placeholder of the chart's height holds its place.
import { Component, lazy, Suspense, type ReactNode } from 'react';
import type { RoiFeeTemplate } from './feeTemplates';
import type { SensitivityRanking } from './sensitivity';
import type { WaterfallStep } from './waterfall';

const LazyWaterfall = lazy(async () => ({ default: (await import('./roiCharts')).WaterfallChart }));
const LazyTornado = lazy(async () => ({ default: (await import('./roiCharts')).TornadoChart }));

// Row heights fit a two-line label ("中文 /" over "English"); the axis adds its own strip.
const WATERFALL_ROW = 34;
const TORNADO_ROW = 40;
const AXIS_STRIP = 28;

export const CHART_LOADING_TEXT = '图表加载中…';
export const CHART_FAILED_TEXT = '图表模块加载失败，重新打开工具后再试；上方数值不受影响。';

function ChartPlaceholder({ height }: { height: number }) {
  return (
    <div className="roi-chart-placeholder" style={{ height }} data-roi-chart-loading="">
      <span>{CHART_LOADING_TEXT}</span>
    </div>
  );
}

/** A failed chart fetch is shown in place of the chart; the figures beside it still work. */
class ChartBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override render() {
    return this.state.failed ? (
      <p className="roi-error" role="alert" data-roi-chart-failed="">
        {CHART_FAILED_TEXT}
      </p>
    ) : (
      this.props.children
    );
  }
}

interface WaterfallProps {
  steps: readonly WaterfallStep[];
  template: RoiFeeTemplate;
}

export function RoiWaterfall({ steps, template }: WaterfallProps) {
  const height = steps.length * WATERFALL_ROW + AXIS_STRIP;
  return (
    <ChartBoundary>
      <Suspense fallback={<ChartPlaceholder height={height} />}>
        <LazyWaterfall steps={steps} template={template} height={height} />
      </Suspense>
    </ChartBoundary>
  );
}

export function RoiTornado({ ranking }: { ranking: SensitivityRanking }) {
  const height = (ranking.bars.length + ranking.zero.length) * TORNADO_ROW + AXIS_STRIP;
  return (
    <ChartBoundary>
      <Suspense fallback={<ChartPlaceholder height={height} />}>
        <LazyTornado ranking={ranking} height={height} />
      </Suspense>
    </ChartBoundary>
  );
}
