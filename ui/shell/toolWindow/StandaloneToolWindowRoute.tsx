// What a page opened with ?toolId= renders: the tool window app inside its boundary.
import { StandaloneToolWindowApp } from './StandaloneToolWindowApp';
import { StandaloneToolWindowBoundary } from './StandaloneToolWindowBoundary';

export function StandaloneToolWindowRoute({ toolId }: { toolId: string }) {
  return (
    <StandaloneToolWindowBoundary toolId={toolId}>
      <StandaloneToolWindowApp toolId={toolId} />
    </StandaloneToolWindowBoundary>
  );
}

export default StandaloneToolWindowRoute;
