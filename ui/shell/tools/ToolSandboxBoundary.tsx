// Contains a tool view's render failure: the rest of the window keeps working and the view can be rendered again.
import { Component, type ReactNode } from 'react';
import { createErrorLogEntry, type LogEntry } from '../../core/logEntries';

interface Props {
  toolId: string;
  toolName: string;
  instanceId: string;
  log: (entries: readonly LogEntry[]) => void;
  children: ReactNode;
}

interface State {
  error: Error | null;
  attempt: number;
}

export class ToolSandboxBoundary extends Component<Props, State> {
  override state: State = { error: null, attempt: 0 };

  static getDerivedStateFromError(error: unknown): Partial<State> {
    return { error: error instanceof Error ? error : new Error(String(error)) };
  }

  override componentDidCatch(error: unknown): void {
    const { toolId, toolName, instanceId, log } = this.props;
    log([
      {
        ...createErrorLogEntry({
          error,
          category: 'ui',
          scope: toolName,
          event: 'tool.sandbox.crashed',
          message: '工具沙盒渲染失败',
          source: 'ToolSandboxBoundary',
          metadata: { toolId, instanceId },
        }),
      },
    ]);
  }

  private retry = () => this.setState((state) => ({ error: null, attempt: state.attempt + 1 }));

  override render(): ReactNode {
    const { error, attempt } = this.state;
    if (error) {
      return (
        <section className="panel tool-error-panel" role="alert">
          <h3>当前工具窗口出现错误，已隔离到本窗口。</h3>
          <pre className="tool-error-message">{error.message}</pre>
          <button type="button" className="primary" onClick={this.retry}>
            重新加载工具
          </button>
        </section>
      );
    }
    return <div key={attempt}>{this.props.children}</div>;
  }
}
