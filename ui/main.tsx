import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { MainApp } from './shell/MainApp';
import './assets/app.css';

const container = document.getElementById('root');
if (container) {
  createRoot(container).render(
    <StrictMode>
      <MainApp />
    </StrictMode>,
  );
}
