import { useId, useState } from 'react';

export interface SecretInputProps {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  showLabel?: string;
  hideLabel?: string;
  ariaLabel?: string;
  onEnter?: () => void;
}

/** A password field with a toggle that shows the typed text; never prefilled by the caller with a stored secret. */
export function SecretInput({
  value,
  onChange,
  placeholder,
  showLabel = '显示密码',
  hideLabel = '隐藏密码',
  ariaLabel,
  onEnter,
}: SecretInputProps) {
  const [revealed, setRevealed] = useState(false);
  const id = useId();
  return (
    <span className="secret-input">
      <input
        id={id}
        type={revealed ? 'text' : 'password'}
        value={value}
        placeholder={placeholder}
        aria-label={ariaLabel}
        autoComplete="off"
        spellCheck={false}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === 'Enter' && onEnter) onEnter();
        }}
      />
      <button
        type="button"
        className="secret-toggle"
        aria-controls={id}
        aria-pressed={revealed}
        onClick={() => setRevealed((shown) => !shown)}
      >
        {revealed ? hideLabel : showLabel}
      </button>
    </span>
  );
}
