import { StrictMode, Suspense, lazy } from 'react';
import { createRoot } from 'react-dom/client';
import { MainApp, preloadFirstPage } from './shell/MainApp';
import { requestInitialRuntime } from './shell/startup';
import { closeCurrentWindow } from './core/bridge';
import './assets/app.css';

// A page opened with ?toolId= is a tool window: it renders only that tool.
const StandaloneToolWindowRoute = lazy(() => import('./shell/toolWindow/StandaloneToolWindowRoute'));

function ToolWindowLoading() {
  return (
    <div className="loading-state tool-window-loading">
      <p>正在加载工具窗口...</p>
      <button type="button" onClick={() => void closeCurrentWindow().catch(() => undefined)}>
        关闭窗口
      </button>
    </div>
  );
}

const toolId = new URLSearchParams(window.location.search).get('toolId');
// The main window asks for its first data and its first page's code before React renders anything, so
// both are on their way while the frame is built.
const initialRequests = toolId === null ? requestInitialRuntime() : undefined;
if (toolId === null) preloadFirstPage();
const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      {toolId !== null ? (
        <Suspense fallback={<ToolWindowLoading />}>
          <StandaloneToolWindowRoute toolId={toolId} />
        </Suspense>
      ) : (
        <MainApp initialRequests={initialRequests} />
      )}
    </StrictMode>,
  );
}
