// Shaping the image-set plan: module selection and kind counts (with the rows and slots that follow), picture
// sizes, the text model's strategy, and edits to single recipes.
import { useState } from 'react';
import { optimizeImageSetPlan } from '../../providers/providerClient';
import { createProviderErrorLogEntry } from '../../providers/routing';
import { OUTPUT_KIND_INFO, newSuiteRunId, type OutputKind } from '../shared/outputKinds';
import { prepareReferences } from '../shared/pipeline';
import type { ToolRuntimeContext } from '../shared/toolRuntimeContext';
import { findVisualTemplate } from './catalogue';
import type { ImageSetEnvironment, ImageSetLog } from './imageSetEnvironment';
import { localPlan, type ImageSetState } from './imageSetState';
import { buildSlots } from './mainImageModel';
import { readPlanAnswer } from './planAnswer';
import { buildPlanRequest, planningSystemMessage, suiteStrategy } from './planRequest';
import {
  PLAN_SOURCES,
  defaultRecipes,
  defaultStoryboard,
  mergeRecipes,
  mergeStoryboard,
  rowsFromSelection,
  selectionForKindCount,
  sortSelection,
  type ConfigRow,
  type ImageRecipe,
} from './planning';
import { SUITE_TOOL_ID, SUITE_TOOL_NAME } from './suiteRun';

/** Milliseconds for durations logged by event handlers. */
const elapsedClock = (): number => Date.now();

export function usePlanEditing(
  context: ToolRuntimeContext,
  state: ImageSetState,
  environment: ImageSetEnvironment,
  log: ImageSetLog,
) {
  const platform = context.platform;
  const { productName, brandName, productBrief, language, photos, setPhotos, selection, setSelection } = state;
  const { rows, setRows, setSlots, setPlan, setNotice } = state;
  const { textRoute, imageProvider, port, ownedRoots, agent } = environment;
  const templateInfo = findVisualTemplate(state.template);
  const [planning, setPlanning] = useState(false);
  const [strategyOpen, setStrategyOpen] = useState(false);

  const applyRows = (nextSelection: string[], nextRows: ConfigRow[], resetPlan: boolean) => {
    setSelection(nextSelection);
    setRows(nextRows);
    setSlots((current) => buildSlots(nextRows, current));
    setPlan((current) =>
      resetPlan
        ? localPlan(nextSelection, nextRows)
        : {
            ...current,
            source: 'local_default',
            storyboard: mergeStoryboard(defaultStoryboard(nextRows, current.contentModules), current.storyboard),
            recipes: mergeRecipes(defaultRecipes(nextSelection, nextRows), current.recipes),
          },
    );
  };

  const setKindCount = (kind: OutputKind, value: number) => {
    const count = Math.min(12, Math.max(0, Math.round(Number.isFinite(value) ? value : 0)));
    const nextSelection = selectionForKindCount(selection, kind, count);
    const nextRows = rowsFromSelection(nextSelection, rows, platform.id).map((row) =>
      row.outputType === kind ? { ...row, count } : row,
    );
    applyRows(nextSelection, nextRows, false);
    setNotice(`已同步${OUTPUT_KIND_INFO[kind].label}数量和包含模块：${count} 张。请重新智能优化后生成。`);
    log('image_suite.config_count_updated', '电商套图配置数量已同步到包含模块', 'info', { outputType: kind, count });
  };

  const toggleModule = (id: string) => {
    const nextSelection = sortSelection(
      selection.includes(id) ? selection.filter((item) => item !== id) : [...selection, id],
    );
    applyRows(nextSelection, rowsFromSelection(nextSelection, rows, platform.id), true);
    setNotice(
      nextSelection.length === 0
        ? '请至少选择一个包含模块。'
        : `已更新包含模块：${nextSelection.length} 个。请重新智能优化后生成。`,
    );
    log('image_suite.modules_updated', '电商套图包含模块已更新', 'info', { selectedModuleIds: nextSelection });
  };

  const optimize = async () => {
    if (!textRoute) {
      setNotice('请在系统设置中完成文字模型和 API Key 配置。');
      log('image_suite.plan_optimize_blocked', 'AI 出图策略生成被阻止，文字模型 Provider 未就绪', 'warning');
      return;
    }
    setPlanning(true);
    setNotice('正在准备商品主体图 URL 并生成 AI 出图策略...');
    const runId = newSuiteRunId();
    const started = elapsedClock();
    log('image_suite.plan_optimize_started', 'AI 出图策略生成已开始', 'info', {
      runId,
      providerName: textRoute.provider.name,
      textModel: textRoute.model,
    });
    try {
      let references = photos;
      if (imageProvider && photos.length > 0) {
        references = (await prepareReferences(port, imageProvider, photos, { ownedRoots })).references;
        setPhotos(references);
      }
      const request = buildPlanRequest({
        productName,
        brandName,
        productBrief,
        language,
        platform,
        template: templateInfo,
        rows,
        selection,
        references,
      });
      const answer = await optimizeImageSetPlan(textRoute.provider, request, planningSystemMessage(agent));
      const read = readPlanAnswer(answer, { selection, rows, productName });
      setPlan({
        planText: read.readablePlan,
        strategy: suiteStrategy({ productName, productBrief, platform, readablePlan: read.readablePlan }),
        contentModules: read.contentModules,
        storyboard: read.storyboard,
        recipes: read.recipes,
        source: read.source,
      });
      setStrategyOpen(true);
      setNotice(PLAN_SOURCES[read.source].notice);
      log('image_suite.plan_optimized', '电商套图 recipe 结构生成完成', 'info', {
        durationMs: elapsedClock() - started,
        moduleCount: read.contentModules.length,
        storyboardCount: read.storyboard.length,
        recipeCount: read.recipes.length,
        planSource: read.source,
        planSourceLabel: PLAN_SOURCES[read.source].label,
      });
    } catch (error) {
      const message = error instanceof Error && error.message ? error.message : '出图策略生成失败。';
      setNotice(message);
      context.log([
        createProviderErrorLogEntry({
          toolId: SUITE_TOOL_ID,
          toolName: SUITE_TOOL_NAME,
          event: 'image_suite.plan_optimize_failed',
          message: '出图策略生成失败',
          error,
          source: 'MainImageTool.optimizePrompt',
        }),
      ]);
    } finally {
      setPlanning(false);
    }
  };

  const editRecipe = (id: string, change: (recipe: ImageRecipe) => ImageRecipe) =>
    setPlan((current) => ({
      ...current,
      recipes: current.recipes.map((recipe) => (recipe.id === id ? change(recipe) : recipe)),
    }));

  const setKindSize = (kind: OutputKind, size: string) => {
    const nextRows = rows.map((item) => (item.outputType === kind ? { ...item, size } : item));
    setRows(nextRows);
    setSlots((current) => buildSlots(nextRows, current));
  };

  return { planning, strategyOpen, setStrategyOpen, setKindCount, setKindSize, toggleModule, optimize, editRecipe };
}
