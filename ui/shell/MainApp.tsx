// The main window: the frame with its sidebar and header, the page shown, the update notice, and the tools
// opened in windows of their own, over the runtime state the window holds.
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { loadRuntimeState, runStorageCleanup, type AppStorageInfo, type StorageCleanupOptions } from '../core/bridge';
import { normalizeLogEntry } from '../core/logEntries';
import type { AppPreferences } from '../runtime/preferences';
import type { AssetRecord } from '../runtime/records';
import { useLatest } from './useHeld';
import { emitRuntimeSync } from '../runtime/runtimeSync';
import { createProviderKeySaveAction } from '../providers/providerActions';
import { normalizeProviders, type ProviderConfig } from '../providers/catalog';
import type { InitialRuntimeRequests } from './startup';
import { APP_VERSION, updateKind } from './updateCheck';
import { UpdateBanner, UpdatePrompt } from './UpdateNotice';
import { focusPageSearch, isFindShortcut } from './keyboard';
import { NoticeArea } from './NoticeArea';
import { useAppliedTheme } from './theme';
import { applyPreferencePatch } from './settings/preferencePatch';
import type { SettingsContext, SettingsSection } from './settings/types';
import { buildToolRuntimeContext } from './tools/runtimeContext';
import { setToolAgentBinding as applyToolAgentBinding } from '../runtime/agents';
import { useToolWindows } from './tools/useToolWindows';
import { useMainStartup } from './useMainStartup';
import { usePageNavigation } from './usePageNavigation';
import { useRecordLoading } from './useRecordLoading';
import { useRuntimeSetup } from './useRuntimeSetup';
import { useRuntimeUpkeep } from './useRuntimeUpkeep';
import { useUpdateNotice } from './useUpdateNotice';
import { useWindowErrorCapture } from './useWindowErrorCapture';
import { AppHeader } from './AppHeader';
import { PageArea, WARM_UP_LOADERS } from './PageArea';
import { Sidebar } from './Sidebar';

export { RUNTIME_READY_MARK } from './useMainStartup';

export { preloadFirstPage } from './PageArea';

export interface MainAppProps {
  /** The start-up commands, already sent by the entry script; sent on mount when absent. */
  initialRequests?: InitialRuntimeRequests;
}
export function MainApp({ initialRequests }: MainAppProps = {}) {
  const [sidebarCollapsed, setSidebarCollapsed] = useState(false);
  const [settingsSection, setSettingsSection] = useState<SettingsSection>('model');
  const [storageInfo, setStorageInfo] = useState<AppStorageInfo | undefined>(undefined);

  const runtime = useRuntimeSetup('main');
  const { platformId: selectedPlatformId, heldPlatformId, providerId: selectedProviderId, heldProviderId } = runtime;
  const { providers, heldProviders, keyPresence, heldKeyPresence, preferences, heldPreferences, store } = runtime;
  const { tasks, heldTasks, assets, heldAssets, heldLogs, heldToolRuns, roiHistory, heldRoiHistory } = runtime;
  const setProviders = heldProviders.set;
  const log = store.addLogs;
  const { updateInfo, updatePromptOpen, checkForUpdates, openUpdateAddress, dismissUpdate } = useUpdateNotice(log);
  const records = useRecordLoading(runtime, log);
  const runtimeReady = useMainStartup({
    initialRequests,
    runtime,
    setHasMore: records.setHasMore,
    setStorageInfo,
    log,
    checkForUpdates,
    warmUpLoaders: WARM_UP_LOADERS,
  });

  const persister = useRuntimeUpkeep(runtime, runtimeReady, log);

  useWindowErrorCapture(log);
  const { page, navigatePage } = usePageNavigation({ log, setSidebarCollapsed, setSettingsSection });

  // ---------------------------------------------------------------------------------------------------
  // Frame

  useAppliedTheme(preferences.theme);

  // Only the page area scrolls; a new page starts at its top.
  const pageAreaRef = useRef<HTMLElement>(null);
  useEffect(() => {
    if (pageAreaRef.current) pageAreaRef.current.scrollTop = 0;
  }, [page]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      if (event.defaultPrevented || !isFindShortcut(event)) return;
      // An open dialog keeps the focus; the page behind it is not searched.
      if (document.querySelector('[aria-modal="true"]')) return;
      // The web view has no find bar of its own, so the shortcut always belongs to the page's search field.
      event.preventDefault();
      focusPageSearch(pageAreaRef.current);
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, []);

  const keyReady = keyPresence[selectedProviderId] === true;

  const patchPreferences = useCallback(
    (patch: Partial<AppPreferences>) => {
      const result = applyPreferencePatch(heldPreferences.get(), patch);
      if (!result.entry) return;
      heldPreferences.set(result.next);
      if (result.next.defaultProviderId) heldProviderId.set(result.next.defaultProviderId);
      void emitRuntimeSync('runtime-preferences-updated', result.next);
      log([result.entry]);
    },
    [heldPreferences, heldProviderId, log],
  );

  const changeSettingsSection = (next: SettingsSection) => {
    if (next === settingsSection) return;
    log([
      normalizeLogEntry({
        level: 'debug',
        category: 'ui',
        event: 'settings.section_changed',
        scope: '系统设置',
        message: '系统设置分区已切换',
        source: 'SettingsPage.changeSection',
        metadata: { previousSection: settingsSection, nextSection: next },
      }),
    ]);
    setSettingsSection(next);
  };

  const updateProviders = useCallback(
    (next: ProviderConfig[]) => {
      const list = normalizeProviders(next);
      setProviders(list);
      void emitRuntimeSync('runtime-providers-updated', list);
    },
    [setProviders],
  );
  const saveKey = useMemo(
    () =>
      createProviderKeySaveAction({
        getKeyPresence: heldKeyPresence.get,
        setKeyPresence: heldKeyPresence.set,
        broadcast: (presence) => void emitRuntimeSync('runtime-key-presence-updated', presence),
        log,
      }),
    [heldKeyPresence, log],
  );

  const settingsContext: SettingsContext = {
    preferences,
    patchPreferences,
    providers,
    keyPresence,
    selectedProviderId,
    storageInfo,
    setStorageInfo,
    log,
    updateProviders,
    saveProviderKey: saveKey,
    versionInfo: updateInfo,
    openUpdateAddress,
    getHeldRecords: () => ({
      tasks: heldTasks.get(),
      assets: heldAssets.get(),
      logs: heldLogs.get(),
      toolRuns: heldToolRuns.get(),
    }),
    replaceHeldRecords: ({ assets, tasks: nextTasks }) => {
      heldAssets.set(assets);
      heldTasks.set(nextTasks);
    },
    runStorageCleanup: async (options: StorageCleanupOptions) =>
      (await import('./settings/storageModel')).runLocalStorageCleanup(
        {
          runStorageCleanup,
          loadRuntimeState,
          replaceRecords: (records) => {
            heldTasks.set(records.tasks);
            heldAssets.set(records.assets);
            heldLogs.set(records.logs);
            heldRoiHistory.set(records.roiHistory);
            heldToolRuns.set(records.toolRuns);
          },
          log,
        },
        options,
      ),
  };

  const providerNames = useMemo(
    () => Object.fromEntries(providers.map((provider) => [provider.id, provider.name])),
    [providers],
  );
  const updateAssets = useCallback(
    (change: (current: AssetRecord[]) => AssetRecord[]) => heldAssets.set(change(heldAssets.get())),
    [heldAssets],
  );
  const openModelSettings = () => {
    setSettingsSection('model');
    navigatePage('settings', 'header');
  };

  // ---------------------------------------------------------------------------------------------------
  // Tools: their own windows, the tracker and dock, and the context a tool view is handed

  const shellContentRef = useLatest({ providers, keyPresence, preferences });
  const updateInfoRef = useLatest(updateInfo);
  const toolWindows = useToolWindows({
    log,
    selection: () => ({ platformId: heldPlatformId.get(), providerId: heldProviderId.get() }),
    flushBootstrapSnapshot: () => persister.flushForToolWindow(shellContentRef.current),
    snapshotCounts: () => ({
      providerCount: shellContentRef.current.providers.length,
      keyPresenceCount: Object.keys(shellContentRef.current.keyPresence).length,
    }),
    forcedUpdate: () => {
      const info = updateInfoRef.current;
      return info && updateKind(info) === 'forced'
        ? {
            currentVersion: info.currentVersion,
            latestVersion: info.latestVersion,
            minSupportedVersion: info.minSupportedVersion,
          }
        : null;
    },
    onForcedUpdate: () => {
      setSettingsSection('desktop');
      navigatePage('settings', 'tool');
    },
    showToolsPage: () => navigatePage('tools', 'tool-window'),
    collapseSidebar: () => setSidebarCollapsed(true),
  });
  const setToolAgentBinding = useCallback(
    (toolId: string, agentId: string) => {
      const change = applyToolAgentBinding(heldPreferences.get(), toolId, agentId);
      log([change.entry]);
      if (change.changed) patchPreferences({ toolAgentBindings: change.preferences.toolAgentBindings });
    },
    [heldPreferences, log, patchPreferences],
  );
  const toolContext = buildToolRuntimeContext({
    platformId: selectedPlatformId,
    setPlatformId: heldPlatformId.set,
    providers,
    keyPresence,
    selectedProviderId,
    storageInfo,
    preferences,
    assets,
    tasks,
    roiHistory,
    store,
    log,
    setToolAgentBinding,
  });

  return (
    <div
      className={`app-shell theme-${page === 'tools' ? (toolWindows.state.activeTheme ?? 'tools') : page}${sidebarCollapsed ? ' sidebar-collapsed' : ''}`}
      data-runtime-ready={runtimeReady ? 'true' : 'false'}
    >
      <Sidebar
        page={page}
        collapsed={sidebarCollapsed}
        onToggleCollapsed={() => setSidebarCollapsed((collapsed) => !collapsed)}
        onNavigate={(to) => navigatePage(to, 'sidebar')}
        toolWindows={toolWindows}
      />

      <div className="workspace">
        <AppHeader
          page={page}
          keyReady={keyReady}
          providerId={selectedProviderId}
          onOpenModelSettings={openModelSettings}
        />

        {updateInfo && (
          <UpdateBanner
            info={updateInfo}
            onOpenReleaseNotes={() => openUpdateAddress('notes')}
            onOpenDownload={() => openUpdateAddress('download')}
          />
        )}

        <PageArea
          page={page}
          areaRef={pageAreaRef}
          runtime={runtime}
          records={records}
          keyReady={keyReady}
          updateInfo={updateInfo}
          settingsSection={settingsSection}
          onSettingsSectionChange={changeSettingsSection}
          settingsContext={settingsContext}
          toolWindows={toolWindows}
          toolContext={toolContext}
          updateAssets={updateAssets}
          providerNames={providerNames}
          patchPreferences={patchPreferences}
          navigatePage={navigatePage}
          log={log}
        />
      </div>

      {updateInfo && updatePromptOpen && (
        <UpdatePrompt
          info={updateInfo}
          currentVersion={APP_VERSION}
          onDismiss={dismissUpdate}
          onOpenReleaseNotes={() => openUpdateAddress('notes')}
          onOpenDownload={() => openUpdateAddress('download')}
        />
      )}

      <NoticeArea />
    </div>
  );
}
