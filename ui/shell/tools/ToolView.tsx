// One tool, rendered with the runtime context it is handed: its own lazily loaded view, the reserved
// placeholder, or an honest "coming" panel for an enabled tool whose view has not been built yet.
import { useEffect, useState } from 'react';
import { findTool, type ToolDefinition } from '../../core/toolRegistry';
import type { ToolRuntimeContext } from '../../tools/shared/toolRuntimeContext';
import { loadToolView, loadedToolView, toolViewKind, type ToolViewComponent } from './views';
import { ToolSandboxBoundary } from './ToolSandboxBoundary';
import './tools.css';

function ReservedToolPlaceholder({ tool, context }: { tool: ToolDefinition; context: ToolRuntimeContext }) {
  const provider = context.provider;
  const model =
    tool.category === 'video' ? provider?.videoModel || '未配置视频模型' : provider?.imageModel || '未配置图片模型';
  return (
    <div className="tool-placeholder">
      <section className="panel">
        <div className="panel-header">
          <h3>功能预留</h3>
        </div>
        <p>当前工具尚未接入真实业务组件，不会创建任务、调用 Provider 或写入画廊。</p>
        <dl className="tool-facts">
          <div title="平台上下文由外壳统一提供，正式工具接入后仍通过 ToolRuntimeContext 读取">
            <dt>当前平台</dt>
            <dd>
              {context.platform.name}
              <small>{context.platform.imageRatios.join(' / ')}</small>
            </dd>
          </div>
          <div title="Provider 和模型请在系统设置 > 模型与 API 设置中统一修改">
            <dt>调用配置</dt>
            <dd>
              {provider?.name ?? ''}
              <small>{model}</small>
            </dd>
          </div>
          <div title="正式工具接入前不进入本地队列">
            <dt>任务状态</dt>
            <dd>
              未接入
              <small>不创建本地任务</small>
            </dd>
          </div>
        </dl>
        <button type="button" disabled title="该工具仍是预留状态，接入真实工具模块后开放">
          等待接入
        </button>
      </section>
      <aside className="panel">
        <div className="panel-header">
          <h3>接入要求</h3>
        </div>
        <p>正式实现时必须新增独立工具目录，并通过 toolRegistry 注册。</p>
        <span className="tag">功能预留中</span>
        <p>接入后统一使用 ToolRuntimeContext 的 Provider、任务、日志、画廊和本地存储能力。</p>
      </aside>
    </div>
  );
}

function ComingToolPanel({ tool }: { tool: ToolDefinition }) {
  return (
    <section className="panel tool-coming" data-tool-coming={tool.id}>
      <div className="panel-header">
        <h3>{tool.name}</h3>
      </div>
      <p>{tool.description}</p>
      <p className="empty-state">该工具的功能界面即将上线，当前版本尚不能在此使用。</p>
    </section>
  );
}

function LazyToolView({ tool, context }: { tool: ToolDefinition; context: ToolRuntimeContext }) {
  const [view, setView] = useState<ToolViewComponent | undefined>(() => loadedToolView(tool.id));
  const [failure, setFailure] = useState<Error | null>(null);
  const [attempt, setAttempt] = useState(0);
  useEffect(() => {
    if (view) return undefined;
    let active = true;
    loadToolView(tool.id).then(
      (loaded) => {
        if (active) setView(() => loaded);
      },
      (error: unknown) => {
        if (active) setFailure(error instanceof Error ? error : new Error(String(error)));
      },
    );
    return () => {
      active = false;
    };
  }, [tool.id, view, attempt]);
  if (failure) {
    return (
      <section className="panel" role="alert">
        <p>工具模块加载失败：{failure.message}</p>
        <button
          type="button"
          onClick={() => {
            setFailure(null);
            setAttempt((value) => value + 1);
          }}
        >
          重试
        </button>
      </section>
    );
  }
  if (!view) return <p className="loading-state">正在加载工具...</p>;
  const View = view;
  return <View context={context} />;
}

export function ToolView({ toolId, context }: { toolId: string; context: ToolRuntimeContext }) {
  const tool = findTool(toolId);
  if (!tool) return <p className="empty-state">工具不存在或未注册。</p>;
  const kind = toolViewKind(tool.id);
  const instanceId = context.sandbox?.instanceId ?? `main-${tool.id}`;
  return (
    <ToolSandboxBoundary toolId={tool.id} toolName={tool.name} instanceId={instanceId} log={context.log}>
      {kind === 'placeholder' && <ReservedToolPlaceholder tool={tool} context={context} />}
      {kind === 'coming' && <ComingToolPanel tool={tool} />}
      {kind === 'view' && <LazyToolView tool={tool} context={context} />}
    </ToolSandboxBoundary>
  );
}
