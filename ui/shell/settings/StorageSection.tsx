import type { SettingsSectionProps } from './types';

/** "本地存储": workspace folder, storage paths and usage, retention settings and the cleanup. */
export default function StorageSection(_props: SettingsSectionProps) {
  return (
    <section className="panel" data-section="storage">
      <p className="empty-state">本地存储设置将在后续版本中提供。</p>
    </section>
  );
}
