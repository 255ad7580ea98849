// Which parts of the provider list are open: the "other sites" area, each provider group, and the one expanded card.
import { useState } from 'react';
import type { ProviderConfig } from './catalog';
import type { ProviderGroup } from './providerSettingsModel';

export interface ProviderGroupsView {
  othersOpen: boolean;
  openGroups: ReadonlySet<ProviderGroup>;
  expandedId: string | undefined;
  toggleOthers: () => void;
  openOthers: () => void;
  toggleGroup: (group: ProviderGroup) => void;
  /** Expands the provider's card, or collapses it when it is the expanded one. */
  toggleExpanded: (id: string) => void;
  /** Opens the provider's group and expands its card. */
  showProvider: (provider: ProviderConfig) => void;
}

export function useProviderGroupsView(initialExpandedId: () => string | undefined): ProviderGroupsView {
  const [openGroups, setOpenGroups] = useState<ReadonlySet<ProviderGroup>>(
    () => new Set<ProviderGroup>(['openai-compatible']),
  );
  const [othersOpen, setOthersOpen] = useState(false);
  const [expandedId, setExpandedId] = useState<string | undefined>(initialExpandedId);
  return {
    othersOpen,
    openGroups,
    expandedId,
    toggleOthers: () => setOthersOpen((open) => !open),
    openOthers: () => setOthersOpen(true),
    toggleGroup: (group) => {
      const open = openGroups.has(group);
      setOpenGroups((groups) => {
        const nextGroups = new Set(groups);
        if (open) nextGroups.delete(group);
        else nextGroups.add(group);
        return nextGroups;
      });
    },
    toggleExpanded: (id) => setExpandedId((current) => (current === id ? undefined : id)),
    showProvider: (provider) => {
      setOpenGroups((groups) => new Set([...groups, provider.providerType]));
      setExpandedId(provider.id);
    },
  };
}
