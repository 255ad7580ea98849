// The tools page: one card per registered tool, the running strip, and a tool opened inside the main window.
import { useEffect, useState } from 'react';
import { toolRegistry, type ToolDefinition } from '../../core/toolRegistry';
import type { ToolRuntimeContext } from '../../tools/shared/toolRuntimeContext';
import type { LogEntry } from '../../core/logEntries';
import type { AppPreferences } from '../../runtime/preferences';
import { runningStrip, toolCardButton, toolTags } from './toolCards';
import { ToolView } from './ToolView';
import { preloadToolView, startWarmUp } from './warmUp';
import './tools.css';

export interface ToolsPageProps {
  openToolIds: readonly string[];
  preferences: AppPreferences;
  context: ToolRuntimeContext;
  log: (entries: readonly LogEntry[]) => void;
  onOpenTool: (toolId: string) => void;
}

function ToolIcon({ tool }: { tool: ToolDefinition }) {
  const glyph = tool.id === 'roi-calculator' ? '∑' : tool.category === 'video' ? '▶' : '▧';
  return (
    <span className={`tool-icon tool-icon-${tool.category}`} aria-hidden="true">
      {glyph}
    </span>
  );
}

export function ToolsPage({ openToolIds, preferences, context, log, onOpenTool }: ToolsPageProps) {
  const [inlineToolId, setInlineToolId] = useState<string | null>(null);
  useEffect(() => startWarmUp(log), [log]);

  const open = new Set(openToolIds);
  const strip = runningStrip(toolRegistry.filter((tool) => open.has(tool.id)).map((tool) => tool.name));
  const inlineTool = toolRegistry.find((tool) => tool.id === inlineToolId);

  if (inlineTool) {
    return (
      <div className="tools-page tools-inline" data-inline-tool={inlineTool.id}>
        <div className="toolbar">
          <button type="button" onClick={() => setInlineToolId(null)}>
            返回工具列表
          </button>
          <strong>{inlineTool.name}</strong>
          <button type="button" onClick={() => onOpenTool(inlineTool.id)}>
            在独立窗口打开
          </button>
        </div>
        <ToolView toolId={inlineTool.id} context={context} />
      </div>
    );
  }

  return (
    <div className="tools-page">
      <section className="panel tools-running" data-running-count={open.size}>
        <strong>{strip.title}</strong>
        <span>{strip.detail}</span>
      </section>
      <div className="tool-grid">
        {toolRegistry.map((tool) => {
          const running = open.has(tool.id);
          const button = toolCardButton(tool, running);
          const warm = () => void preloadToolView(tool.id, log);
          return (
            <article
              key={tool.id}
              className={`panel tool-card${tool.enabled ? '' : ' reserved'}`}
              data-tool-card={tool.id}
              onPointerEnter={warm}
              onFocus={warm}
            >
              <header className="tool-card-header">
                <ToolIcon tool={tool} />
                <h3>{tool.name}</h3>
              </header>
              <p>{tool.description}</p>
              <div className="tool-tags">
                {toolTags(tool, preferences, running).map((tag) => (
                  <span key={tag.text} className={`tag tag-${tag.tone}`} title={tag.title}>
                    {tag.text}
                  </span>
                ))}
              </div>
              <div className="tool-card-actions">
                <button
                  type="button"
                  className="primary"
                  data-tool-open={tool.id}
                  title={button.title}
                  disabled={button.disabled}
                  onClick={() => onOpenTool(tool.id)}
                >
                  {button.text}
                </button>
                {tool.enabled && (
                  <button
                    type="button"
                    data-tool-inline={tool.id}
                    title="在主窗口中打开"
                    onClick={() => setInlineToolId(tool.id)}
                  >
                    在主窗口打开
                  </button>
                )}
              </div>
            </article>
          );
        })}
      </div>
      <section className="panel tools-note">
        <strong>工具会在独立桌面窗口中打开</strong>
        <span>主窗口只负责入口、系统设置、日志、任务记录和画廊。重复点击同一工具会聚焦已有窗口。</span>
      </section>
    </div>
  );
}

export default ToolsPage;
