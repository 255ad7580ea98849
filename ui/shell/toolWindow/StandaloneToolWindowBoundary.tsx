// The tool window's last line of defence: a render failure of the window shows its message and a way out.
import { Component, type ErrorInfo, type ReactNode } from 'react';
import { appendRuntimeLogs, closeCurrentWindow } from '../../core/bridge';
import { createErrorLogEntry } from '../../core/logEntries';
import { emitRuntimeSync } from '../../runtime/runtimeSync';
import { sanitizeRenderTrace } from './renderTrace';

interface Props {
  toolId: string;
  children: ReactNode;
}

export class StandaloneToolWindowBoundary extends Component<Props, { error: Error | null }> {
  override state: { error: Error | null } = { error: null };

  static getDerivedStateFromError(error: unknown): { error: Error } {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown, info: ErrorInfo): void {
    const entry = createErrorLogEntry({
      error,
      category: 'ui',
      scope: '工具窗口',
      event: 'tool_window.render_failed',
      message: '工具窗口渲染失败',
      source: 'StandaloneToolWindowBoundary.componentDidCatch',
      metadata: { toolId: this.props.toolId, componentStack: sanitizeRenderTrace(info.componentStack) },
    });
    void appendRuntimeLogs([entry]);
    void emitRuntimeSync('runtime-logs-created', { record: [entry], origin: 'tool' });
  }

  override render(): ReactNode {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div className="tool-window-app">
        <section className="panel tool-error-panel" role="alert" style={{ margin: 24 }}>
          <h2>工具窗口启动失败。</h2>
          <pre className="tool-error-message">{error.message}</pre>
          <div className="toolbar">
            <button type="button" className="primary" onClick={() => window.location.reload()}>
              重新加载窗口
            </button>
            <button type="button" onClick={() => void closeCurrentWindow().catch(() => undefined)}>
              关闭窗口
            </button>
          </div>
        </section>
      </div>
    );
  }
}
