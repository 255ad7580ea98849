// The sidebar's list of open tool windows.
import { findTool } from '../../core/toolRegistry';
import type { ToolWindowState } from './toolWindowTracker';

export function ToolDock({
  state,
  collapsed,
  onFocus,
}: {
  state: ToolWindowState;
  collapsed: boolean;
  onFocus: (windowId: string) => void;
}) {
  const entries = state.entries.filter((entry) => findTool(entry.toolId));
  if (entries.length === 0) return null;
  return (
    <section className="tool-dock" aria-label="打开工具">
      {!collapsed && <h2 className="tool-dock-title">打开工具</h2>}
      {entries.map((entry) => {
        const name = findTool(entry.toolId)?.name ?? entry.toolId;
        return (
          <button
            key={entry.id}
            type="button"
            className={`tool-dock-item${entry.id === state.activeId ? ' active' : ''}`}
            data-tool-dock={entry.toolId}
            title={entry.minimized ? `${name} · 最小化` : name}
            onClick={() => onFocus(entry.id)}
          >
            <span className="nav-initial" aria-hidden="true">
              {name.slice(0, 1)}
            </span>
            <span className="nav-label">{name}</span>
            {entry.minimized && <small>最小化</small>}
          </button>
        );
      })}
    </section>
  );
}
