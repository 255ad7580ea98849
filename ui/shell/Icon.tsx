/** An outline icon on the 20 × 20 grid of the navigation icons, stroked with the current text colour. */
export function Icon({ paths, size = 20, className }: { paths: readonly string[]; size?: number; className?: string }) {
  return (
    <svg
      className={className ? `icon ${className}` : 'icon'}
      viewBox="0 0 20 20"
      width={size}
      height={size}
      fill="none"
      stroke="currentColor"
      strokeWidth={1.5}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
    >
      {paths.map((d) => (
        <path key={d} d={d} />
      ))}
    </svg>
  );
}

/** A sidebar panel with a chevron pointing the way the sidebar will move. */
export const COLLAPSE_ICON: readonly string[] = [
  'M3.75 3.75h12.5a1 1 0 0 1 1 1v10.5a1 1 0 0 1-1 1H3.75a1 1 0 0 1-1-1V4.75a1 1 0 0 1 1-1Z',
  'M7.25 3.75v12.5',
  'M12.75 8 10.75 10l2 2',
];
export const EXPAND_ICON: readonly string[] = [
  'M3.75 3.75h12.5a1 1 0 0 1 1 1v10.5a1 1 0 0 1-1 1H3.75a1 1 0 0 1-1-1V4.75a1 1 0 0 1 1-1Z',
  'M7.25 3.75v12.5',
  'm10.75 8 2 2-2 2',
];
export const CLOSE_ICON: readonly string[] = ['m5.5 5.5 9 9', 'm14.5 5.5-9 9'];
