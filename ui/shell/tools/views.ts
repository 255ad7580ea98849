// Tool views, loaded on first use and kept. Adding a tool's view is one line here plus its folder under ui/tools/.
import type { ComponentType } from 'react';
import { findTool, type ToolId, type ToolViewName } from '../../core/toolRegistry';
import type { ToolViewProps } from '../../tools/shared/toolRuntimeContext';

export type ToolViewComponent = ComponentType<ToolViewProps>;
type ViewLoader = () => Promise<ToolViewComponent>;

// A registered view name without a loader has not been built yet; the shell shows it as coming.
const VIEW_LOADERS: Partial<Record<Exclude<ToolViewName, 'placeholder'>, ViewLoader>> = {
  RoiTool: async () => (await import('../../tools/roi-calculator/RoiTool')).RoiTool,
  MainImageTool: async () => (await import('../../tools/main-image/MainImageTool')).MainImageTool,
  CustomProductImageTool: async () =>
    (await import('../../tools/custom-product-image/CustomProductImageTool')).CustomProductImageTool,
  CompetitorTemplateTool: async () =>
    (await import('../../tools/competitor-template/CompetitorTemplateTool')).CompetitorTemplateTool,
  MarketingImageTool: async () => (await import('../../tools/text-to-image/MarketingImageTool')).MarketingImageTool,
};

/** Overrides for tests. */
let loaders: Partial<Record<string, ViewLoader>> = VIEW_LOADERS;
export function setToolViewLoadersForTests(next: Partial<Record<string, ViewLoader>> | null): void {
  loaders = next ?? VIEW_LOADERS;
  loaded.clear();
  pending.clear();
}

const loaded = new Map<ToolId, ToolViewComponent>();
const pending = new Map<ToolId, Promise<ToolViewComponent>>();

export type ToolViewKind = 'view' | 'placeholder' | 'coming' | 'unknown';

/** How a tool is shown: its own view, the reserved placeholder, a "coming" panel, or nothing (unknown id). */
export function toolViewKind(toolId: string): ToolViewKind {
  const tool = findTool(toolId);
  if (!tool) return 'unknown';
  if (!tool.enabled || tool.view === 'placeholder') return 'placeholder';
  return loaders[tool.view] ? 'view' : 'coming';
}

/** The view once loaded, synchronously. */
export function loadedToolView(toolId: ToolId): ToolViewComponent | undefined {
  return loaded.get(toolId);
}

/** Loads a tool's view once; concurrent callers share the load, and a failed load is forgotten so the next try retries. */
export function loadToolView(toolId: ToolId): Promise<ToolViewComponent> {
  const done = loaded.get(toolId);
  if (done) return Promise.resolve(done);
  const running = pending.get(toolId);
  if (running) return running;
  const tool = findTool(toolId);
  const loader = tool ? loaders[tool.view] : undefined;
  if (!loader) return Promise.reject(new Error(`tool view unavailable: ${toolId}`));
  const load = loader().then(
    (view) => {
      loaded.set(toolId, view);
      pending.delete(toolId);
      return view;
    },
    (error: unknown) => {
      pending.delete(toolId);
      throw error;
    },
  );
  pending.set(toolId, load);
  return load;
}
