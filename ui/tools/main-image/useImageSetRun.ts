// Running the image set from the view: one run at a time, the slots following its callbacks, single pictures
// cancelled on request, and a clock that ticks while anything runs.
import { useEffect, useRef, useState } from 'react';
import { DEFAULT_AGENT_SELECTION } from '../../runtime/agents';
import { newSuiteRunId, type OutputKind } from '../shared/outputKinds';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { findVisualTemplate } from './catalogue';
import type { ImageSetEnvironment, ImageSetLog } from './imageSetEnvironment';
import { runImageSet } from './imageSetRun';
import type { ImageSetState } from './imageSetState';
import { RUNNING_STATUSES, START_REASON, slotLabel } from './mainImageModel';
import { SlotCancellation } from './suiteRun';

/** Milliseconds for the running pictures' elapsed time. */
const elapsedClock = (): number => Date.now();

/** `reason` is why a run cannot start, or the start text when it can. */
export function useImageSetRun(
  context: ToolRuntimeContext,
  state: ImageSetState,
  environment: ImageSetEnvironment,
  log: ImageSetLog,
  reason: string,
) {
  const platform = context.platform;
  const { slots, setSlots, rows, plan, productName, brandName, productBrief, language, resolution } = state;
  const { photos, setPhotos, setNotice } = state;
  const { port, routing, imageProvider, imageModel, ownedRoots, resolvedAgent, agent } = environment;
  const templateInfo = findVisualTemplate(state.template);
  const [running, setRunning] = useState(false);
  const cancellation = useRef(new SlotCancellation());
  const [clock, setClock] = useState(() => elapsedClock());

  const run = async (targetType: OutputKind | 'all') => {
    if (reason !== START_REASON || running) {
      setNotice(reason);
      log('image_suite.submit_blocked', '电商套图生成提交被阻止', 'warning', { targetType, disabledReason: reason });
      return;
    }
    if (!imageProvider) return;
    setRunning(true);
    const startedAt = elapsedClock();
    setClock(startedAt);
    cancellation.current = new SlotCancellation();
    try {
      await runImageSet({
        store: context,
        port,
        routing,
        provider: imageProvider,
        model: imageModel,
        runId: newSuiteRunId(),
        targetType,
        slots,
        rows,
        recipes: plan.recipes,
        storyboard: plan.storyboard,
        productName,
        brandName,
        productBrief,
        language,
        resolution,
        platform,
        template: templateInfo,
        references: photos,
        ownedRoots,
        agentTrace: {
          selectedAgentId: DEFAULT_AGENT_SELECTION,
          defaultAgentId: resolvedAgent.defaultAgent?.id,
          selectedAgentName: agent?.name,
          availableAgentCount: resolvedAgent.agents.length,
          agentMissingReason: resolvedAgent.missingReason,
          agentConstraintSource: agent ? 'agent_center' : 'system_default',
          agentResolvedFromFallback: true,
        },
        cancellation: cancellation.current,
        onSlot: (slotId, patch) =>
          setSlots((current) =>
            current.map((slot) =>
              slot.id === slotId
                ? {
                    ...slot,
                    ...patch,
                    ...(patch.status === 'uploading'
                      ? { startedAt, asset: undefined, errorSummary: undefined, providerTaskId: undefined }
                      : {}),
                  }
                : slot,
            ),
          ),
        onNotice: setNotice,
        onReferences: (references) =>
          setPhotos((current) => current.map((photo) => references.find((item) => item.id === photo.id) ?? photo)),
      });
    } finally {
      setRunning(false);
    }
  };

  // Running pictures show their time so far; the clock only ticks while something runs.
  const anyRunning = slots.some((slot) => RUNNING_STATUSES.has(slot.status));
  useEffect(() => {
    if (!anyRunning) return undefined;
    const timer = setInterval(() => setClock(elapsedClock()), 1000);
    return () => clearInterval(timer);
  }, [anyRunning]);

  const cancelSlot = (slotId: string) => {
    if (cancellation.current.cancel(slotId))
      log(
        'image_suite.slot_cancelled',
        `${slotLabel(slots.find((slot) => slot.id === slotId) ?? { outputType: 'main', index: 0 })} 已取消`,
        'warning',
        { slotId },
      );
  };

  return { running, clock, run, cancelSlot };
}
