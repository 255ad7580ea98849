import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BootScreen } from './shell/BootScreen';
import './assets/app.css';

const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <BootScreen />
    </StrictMode>,
  );
}
