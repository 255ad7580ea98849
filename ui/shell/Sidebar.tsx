// The main window's sidebar: the brand, the collapse button, the page navigation and the dock of open tool windows.
import iconUrl from '../assets/icon.svg';
import { COLLAPSE_ICON, EXPAND_ICON, Icon } from './Icon';
import { NAVIGATION_ITEMS, type PageId } from './navigation';
import { ToolDock } from './tools/ToolDock';
import { APP_VERSION } from './updateCheck';
import type { ToolWindows } from './tools/useToolWindows';

export interface SidebarProps {
  page: PageId;
  collapsed: boolean;
  onToggleCollapsed: () => void;
  onNavigate: (to: PageId) => void;
  toolWindows: ToolWindows;
}

export function Sidebar({ page, collapsed, onToggleCollapsed, onNavigate, toolWindows }: SidebarProps) {
  return (
    <aside className="sidebar">
      <div className="brand">
        <img src={iconUrl} alt="" width={36} height={36} />
        {!collapsed && (
          <div className="brand-text">
            <strong>
              MERX <span className="brand-version">v{APP_VERSION}</span>
            </strong>
            <span>电商工具箱</span>
          </div>
        )}
      </div>
      <button
        type="button"
        className="collapse-button"
        title={collapsed ? '展开导航' : '折叠导航'}
        aria-label={collapsed ? '展开导航' : '折叠导航'}
        aria-expanded={!collapsed}
        onClick={onToggleCollapsed}
      >
        <Icon paths={collapsed ? EXPAND_ICON : COLLAPSE_ICON} />
      </button>
      <nav className="nav-list" aria-label="主导航">
        {NAVIGATION_ITEMS.map((item) => (
          <button
            key={item.id}
            type="button"
            className={`nav-item${item.id === page ? ' active' : ''}`}
            data-page={item.id}
            aria-current={item.id === page ? 'page' : undefined}
            aria-label={item.label}
            onClick={() => onNavigate(item.id)}
          >
            <Icon paths={item.icon} className="nav-icon" />
            {/* Beside the icon when expanded; the tooltip on hover and focus when collapsed. */}
            <span className="nav-label">{item.label}</span>
          </button>
        ))}
      </nav>
      <ToolDock
        state={toolWindows.state}
        collapsed={collapsed}
        onFocus={(windowId) => void toolWindows.focusDockEntry(windowId)}
      />
    </aside>
  );
}
