// How the custom-product tool runs one step as one task through customRun.ts: the step's busy mark while it
// runs, the uploaded reference addresses written back to the pictures, and the notice for how it ended.
import { useState, type Dispatch, type SetStateAction } from 'react';
import type { ProviderRoute, RoutingContext } from '../../providers/routing';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { useOwnedRoots } from '../shared/toolRouting';
import type { KindReference } from './customDraft';
import type { CustomSlot, TaskType } from './customModel';
import { runCustomStep, type SourceResult } from './customRun';

export const PROVIDER_MISSING = '请在系统设置中完成图片模型和 API Key 配置';

/** A finished result handed on to the next step as its source picture. */
export const sourceOf = (slot: CustomSlot): SourceResult => ({
  remoteUrl: slot.remoteUrl,
  filePath: slot.filePath,
  name: `${slot.title}.png`,
});

export interface StepOptions {
  productName: string;
  summary: string;
  prompt: string;
  slots: CustomSlot[];
  onePerTask?: boolean;
  references: KindReference[];
  sources: SourceResult[];
  onSlot: (slotId: string, patch: Partial<CustomSlot>) => void;
  success: string;
}

export function useCustomSteps(options: {
  context: ToolRuntimeContext;
  routing: RoutingContext;
  imageRoute: ProviderRoute | undefined;
  notify: (message: string) => void;
  setReferences: Dispatch<SetStateAction<KindReference[]>>;
}) {
  const { context, routing, imageRoute, notify: setNotice, setReferences } = options;
  const [busySteps, setBusySteps] = useState<Set<string>>(new Set());
  const port = context.host.images;
  const ownedRoots = useOwnedRoots(context);

  /** Runs one step under `key`; resolves to whether it succeeded. */
  const runStep = async (key: string, type: TaskType, options: StepOptions) => {
    if (!imageRoute) {
      setNotice(PROVIDER_MISSING);
      return false;
    }
    setBusySteps((current) => new Set(current).add(key));
    try {
      const result = await runCustomStep({
        store: context,
        port,
        routing,
        provider: imageRoute.provider,
        model: imageRoute.model,
        ownedRoots,
        type,
        productName: options.productName,
        inputSummary: options.summary,
        prompt: options.prompt,
        slots: options.slots,
        onePerTask: options.onePerTask,
        references: options.references,
        sources: options.sources,
        onSlot: options.onSlot,
        onReferences: (uploaded) =>
          setReferences((current) =>
            current.map(
              (reference) =>
                (uploaded.find((item) => item.id === reference.id) as KindReference | undefined) ?? reference,
            ),
          ),
      });
      setNotice(result.status === 'succeeded' ? options.success : (result.message ?? '定制品生图失败。'));
      return result.status === 'succeeded';
    } finally {
      setBusySteps((current) => {
        const next = new Set(current);
        next.delete(key);
        return next;
      });
    }
  };

  return { busySteps, runStep };
}
