import type { SettingsSectionProps } from './types';

/** "桌面端偏好": interface and queue preferences, the update card and the runtime diagnostics. */
export default function DesktopSection(_props: SettingsSectionProps) {
  return (
    <section className="panel" data-section="desktop">
      <p className="empty-state">桌面端偏好将在后续版本中提供。</p>
    </section>
  );
}
