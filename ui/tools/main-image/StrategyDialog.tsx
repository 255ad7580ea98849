// The strategy of the image set: its summary panel and the dialog where modules are chosen, the text model
// plans the recipes and single recipes are edited.
import { CONTENT_MODULES, MODULE_GROUPS } from './catalogue';
import { OUTPUT_KINDS, OUTPUT_KIND_INFO } from '../shared/outputKinds';
import type { PlanState } from './imageSetState';
import { planSummary } from './mainImageModel';
import { PLAN_SOURCES, type ImageRecipe } from './planning';
import { applyExecutionText, recipeExecutionText } from './prompts';

export interface StrategyPanelProps {
  selection: readonly string[];
  plan: PlanState;
  templateLabel: string;
  setStrategyOpen: (open: boolean) => void;
}

export function StrategyPanel({ selection, plan, templateLabel, setStrategyOpen }: StrategyPanelProps) {
  return (
    <section className="panel">
      <div className="panel-header">
        <h3>AI 出图策略</h3>
        <button type="button" onClick={() => setStrategyOpen(true)}>
          选择模块
        </button>
        <button type="button" onClick={() => setStrategyOpen(true)}>
          查看策略
        </button>
      </div>
      <p className="muted">先选择模块，再用智能优化生成每张图使用的电商 recipe。</p>
      <div className="tag-row">
        <span className="tag">{selection.length > 0 ? `${selection.length} 个模块` : '未选模块'}</span>
        <span className="tag">{plan.recipes.length > 0 ? `${plan.recipes.length} 张 recipe` : '待生成 recipe'}</span>
        <span className="tag">{PLAN_SOURCES[plan.source].label}</span>
      </div>
      <p className="muted">
        {plan.recipes.length > 0
          ? '模块选择决定套图结构；Recipe 是每张图的具体生成策略。'
          : planSummary(plan.planText, templateLabel)}
      </p>
    </section>
  );
}

export interface StrategyDialogProps extends StrategyPanelProps {
  textRoute: { provider: { name: string }; model: string } | null | undefined;
  planning: boolean;
  running: boolean;
  optimize: () => Promise<void>;
  toggleModule: (id: string) => void;
  editRecipe: (id: string, change: (recipe: ImageRecipe) => ImageRecipe) => void;
}

export function StrategyDialog(props: StrategyDialogProps) {
  const { selection, plan, templateLabel, setStrategyOpen, textRoute, planning, running } = props;
  const { optimize, toggleModule, editRecipe } = props;
  return (
    <div className="modal-backdrop">
      <div className="modal strategy-dialog" role="dialog" aria-label="AI 出图策略">
        <div className="modal-header">
          <h3>AI 出图策略</h3>
        </div>
        <p className="muted">{planSummary(plan.planText, templateLabel)}</p>
        <div className="tag-row">
          <span className="tag">{PLAN_SOURCES[plan.source].label}</span>
          <span className="tag">Provider：{textRoute?.provider.name ?? '未配置'}</span>
          <span className="tag">文字模型：{textRoute?.model ?? '未配置'}</span>
          <button
            type="button"
            disabled={planning || !textRoute || selection.length === 0}
            title={
              !textRoute
                ? '请在系统设置中完成文字模型和 API Key 配置'
                : selection.length === 0
                  ? '请至少选择一个模块'
                  : '根据已选模块生成 AI 出图策略'
            }
            onClick={() => void optimize()}
          >
            {planning ? '优化中...' : '智能优化策略'}
          </button>
        </div>
        <div className="strategy-columns">
          <div>
            <h4>包含模块 {selection.length} 个</h4>
            {MODULE_GROUPS.map((group) => {
              const modules = CONTENT_MODULES.filter((module) => module.group === group.id);
              return (
                <div key={group.id}>
                  <h5>
                    {group.title} {modules.filter((module) => selection.includes(module.id)).length}/{modules.length}
                  </h5>
                  <p className="muted">{group.description}</p>
                  <div className="tag-row">
                    {modules.map((module) => (
                      <button
                        key={module.id}
                        type="button"
                        className={selection.includes(module.id) ? 'tag selected' : 'tag'}
                        title={`${OUTPUT_KIND_INFO[module.outputType].label} · ${module.description}`}
                        onClick={() => toggleModule(module.id)}
                        disabled={running}
                      >
                        {module.label}
                      </button>
                    ))}
                  </div>
                </div>
              );
            })}
          </div>
          <div>
            <h4>Recipe 结构 {plan.recipes.length > 0 ? `${plan.recipes.length} 张` : '待生成'}</h4>
            {plan.recipes.length === 0 && (
              <p className="empty-state">点击智能优化后，系统会生成每张图的电商 recipe。</p>
            )}
            {OUTPUT_KINDS.filter((kind) => plan.recipes.some((recipe) => recipe.outputType === kind)).map((kind) => (
              <div key={kind}>
                <h5>
                  {OUTPUT_KIND_INFO[kind].label} {plan.recipes.filter((recipe) => recipe.outputType === kind).length} 张
                </h5>
                {plan.recipes
                  .filter((recipe) => recipe.outputType === kind)
                  .map((recipe) => (
                    <div key={recipe.id} className="recipe-card">
                      <span className="muted">{recipe.index + 1}</span>
                      <input
                        aria-label="Recipe 标题"
                        value={recipe.title}
                        onChange={(event) =>
                          editRecipe(recipe.id, (current) => ({ ...current, title: event.target.value }))
                        }
                      />
                      <p className="muted">{recipe.businessGoal}</p>
                      <label>
                        画面执行方案
                        {/* Keyed by its text: a new plan replaces what is shown instead of being overwritten on blur. */}
                        <textarea
                          key={recipeExecutionText(recipe)}
                          defaultValue={recipeExecutionText(recipe)}
                          onBlur={(event) => {
                            if (event.target.value !== recipeExecutionText(recipe))
                              editRecipe(recipe.id, (current) => applyExecutionText(current, event.target.value));
                          }}
                        />
                      </label>
                    </div>
                  ))}
              </div>
            ))}
          </div>
        </div>
        <div className="modal-actions">
          <button type="button" onClick={() => setStrategyOpen(false)}>
            关闭
          </button>
          <button type="button" className="primary" onClick={() => setStrategyOpen(false)}>
            保存策略
          </button>
        </div>
      </div>
    </div>
  );
}
