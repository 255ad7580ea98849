// The short notice in the toolbar: shown for a moment after each action, then cleared.
import { useCallback, useEffect, useState } from 'react';
import { clockMs } from './roiSession';

const NOTICE_MS = 1800;

export function useRoiNotice(initial: string) {
  const [notice, setNotice] = useState(initial);
  const [noticeAt, setNoticeAt] = useState(() => clockMs());
  const show = useCallback((text: string) => {
    setNotice(text);
    setNoticeAt(clockMs());
  }, []);
  useEffect(() => {
    if (notice === '') return undefined;
    const timer = setTimeout(() => setNotice(''), NOTICE_MS);
    return () => clearTimeout(timer);
  }, [notice, noticeAt]);
  // `put` replaces the text without restarting a notice already on screen.
  return { notice, show, put: setNotice };
}
