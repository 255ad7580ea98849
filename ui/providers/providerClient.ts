// How the settings page, the agent center and the tools talk to one provider: every call goes through the
// host relay (which adds the stored key), chat answers are read leniently, and text operations fall back
// between the provider's text models when a model is unavailable. The operations live in their own modules; this
// one is where the other layers import them from.
import {
  requestProvider,
  uploadProviderImage,
  uploadProviderImageFromPath,
  type RelayResponse,
} from '../core/bridge/providerRelay';

export { requestProvider, uploadProviderImage, uploadProviderImageFromPath };
export type { RelayResponse };
export {
  parseLooseJson,
  providerErrorFromResponse,
  readChatCompletion,
  type ChatAnswer,
  type ChatMessage,
} from './chatAnswers';
export { isModelUnavailableAnswer, textModelCandidates } from './textModelFallback';
export { listProviderModels, parseModelList, testProviderTextModel, type TextModelTestResult } from './providerModels';
export { analyzeRoiWithAi, buildRoiRequestDocument, type ClientAgent, type RoiAnalysisInput } from './roiAnalysis';
export {
  generateMarketingCaption,
  optimizeCustomizationRequirement,
  optimizeImageSetPlan,
  optimizeMarketingImageBrief,
  stripCodeFence,
} from './toolTextOperations';
export { AGENT_ARCHITECT_LINES, optimizeAgentProfile, type OptimizedAgentProfile } from './agentProfileOptimizer';
