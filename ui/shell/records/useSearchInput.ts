// A list page's search field: the text as typed, and the search it asks for once typing has paused.
import { useEffect, useState } from 'react';

const SEARCH_DELAY_MS = 250;

/** The typed text, its setter, and the trimmed lower-case search applied 250 ms after the last keystroke. */
export function useSearchInput(): [string, (next: string) => void, string] {
  const [searchInput, setSearchInput] = useState('');
  const [search, setSearch] = useState('');
  useEffect(() => {
    const timer = setTimeout(() => setSearch(searchInput.trim().toLowerCase()), SEARCH_DELAY_MS);
    return () => clearTimeout(timer);
  }, [searchInput]);
  return [searchInput, setSearchInput, search];
}
