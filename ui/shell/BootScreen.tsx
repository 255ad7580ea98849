import { useEffect, useState } from 'react';
import iconUrl from '../assets/icon.svg';
import { getAppStorageInfo, hasHostBridge, initializeLocalRuntime, type AppStorageInfo } from './bridge';

export const APP_VERSION = '1.0.4';

type RuntimeState =
  | { phase: 'starting' }
  | { phase: 'ready'; storage: AppStorageInfo | undefined }
  | { phase: 'browser' }
  | { phase: 'failed'; error: string };

function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}

/** First screen: prepares the local runtime and reports whether it is ready. */
export function BootScreen() {
  const [state, setState] = useState<RuntimeState>({ phase: 'starting' });

  useEffect(() => {
    let cancelled = false;
    const start = async () => {
      if (!hasHostBridge()) {
        setState({ phase: 'browser' });
        return;
      }
      try {
        await initializeLocalRuntime();
        const storage = await getAppStorageInfo(null);
        if (!cancelled) setState({ phase: 'ready', storage });
      } catch (error) {
        if (!cancelled) setState({ phase: 'failed', error: errorText(error) });
      }
    };
    void start();
    return () => {
      cancelled = true;
    };
  }, []);

  return (
    <main className="boot-screen" data-runtime-ready={state.phase === 'starting' ? 'false' : 'true'}>
      <header className="boot-brand">
        <img src={iconUrl} alt="" width={48} height={48} />
        <div>
          <h1>MERX 电商工具箱</h1>
          <p>v{APP_VERSION}</p>
        </div>
      </header>
      <section className="boot-status" data-phase={state.phase} aria-live="polite">
        {state.phase === 'starting' && <p>正在准备本地运行时…</p>}
        {state.phase === 'ready' && (
          <>
            <p className="boot-status-title">本地运行时已就绪</p>
            {state.storage && (
              <dl>
                <dt>应用数据目录</dt>
                <dd>{state.storage.appDataDir}</dd>
                <dt>运行时数据库</dt>
                <dd>{state.storage.databasePath}</dd>
              </dl>
            )}
          </>
        )}
        {state.phase === 'browser' && <p className="boot-status-title">未检测到桌面运行时：当前在浏览器中运行，本地存储不可用</p>}
        {state.phase === 'failed' && (
          <>
            <p className="boot-status-title">本地运行时初始化失败</p>
            <p className="boot-error">{state.error}</p>
          </>
        )}
      </section>
      <p className="boot-note">主界面（导航、工具、任务、画廊、日志与设置）尚在建设中，将在后续版本中提供。</p>
    </main>
  );
}
